#pragma once

// The report window's tables of the classic speed study: the busiest clock hour and the AM and PM
// peak hours with what they are, the vehicles of each quarter hour, the speed classes of each
// clock hour for the direction chosen, and the average weekday and weekend day.

#include <QString>
#include <QStringList>

#include "report/survey/report.h"

class QComboBox;
class QWidget;

namespace quarvo {

// `first`, then a heading for all vehicles and each direction as the survey names it.
QStringList group_headings(const SurveyReport& report, const QString& first);
// A list of all vehicles and each direction, as the survey names it, named `name`.
QComboBox* direction_choice(const SurveyReport& report, const QString& name, QWidget* parent);

// The busiest clock hour and the AM and PM peak hours by direction ("PeakHours") with what they
// are beside them ("PeakHourDefinition"); under them every quarter hour of the survey by
// direction, a gap as one row ("QuarterHours").
QWidget* quarter_hours_page(const SurveyReport& report, QWidget* parent);
// The speed classes of each clock hour ("SpeedClasses") for the direction chosen above it
// ("SpeedClassDirection"); an hour without a measured vehicle of that direction has no row.
QWidget* speed_classes_page(const SurveyReport& report, QWidget* parent);
// The complete weekdays and weekend days and their average daily traffic ("WeekParts").
QWidget* week_parts_label(const SurveyReport& report, QWidget* parent);

}  // namespace quarvo
