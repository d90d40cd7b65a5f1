#pragma once

// The speed classes of each clock hour: for every hour and group with a measured vehicle, its
// vehicles in classes of 5 mph (10 km/h) from 0, each holding the speeds over its lower edge up
// to and including its upper edge as the histogram's bins do, and the share at or below each.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/survey/report.h"

namespace quarvo {

// The class of a speed: class i holds the speeds over i x width up to and including
// (i + 1) x width. A speed of 0 (or below) is in the first class, one beyond the last class
// (speed_classes_at_most) in the last.
std::size_t speed_class_of(double speed, int32_t width);
// The vehicles of each class from the first to that of the fastest, of speeds sorted from the
// slowest; empty without a speed.
std::vector<std::size_t> speed_class_counts(const std::vector<double>& sorted, int32_t width);

struct SpeedClassCell {
    double above = 0;
    std::optional<double> up_to;  // none for a last class open upwards
    std::size_t vehicles = 0;
    // The share of the row's total at or below up_to, in per cent, rounded to a tenth.
    double cumulative_percent = 0;
};

// One group of one clock hour: its measured vehicles (the total) and its classes, from the
// first to that of its fastest vehicle.
struct SpeedClassRow {
    std::size_t hour = 0;  // into report.hourly.hours
    ReportDirection direction = ReportDirection::All;
    std::size_t total = 0;
    std::vector<SpeedClassCell> classes;
};

// A row for each clock hour and group with a measured vehicle, by hour and then all, +, -, ?;
// the hours and groups without one, and the days of the gaps, have none.
std::vector<SpeedClassRow> speed_class_rows(const SurveyReport& report);
// The class of `index` in the report's classes, with no vehicle.
SpeedClassCell speed_class(const SurveyReport& report, std::size_t index);
// "over 30 to 35", "over 145": the speeds of a class.
std::string speed_class_label(const SpeedClassCell& cell);
// "5 mph classes": what the classes are, for the tables' headings.
std::string speed_class_words(const SurveyReport& report);
// The share at or below the class, "45.0 %".
std::string cumulative_text(const SpeedClassCell& cell);

}  // namespace quarvo
