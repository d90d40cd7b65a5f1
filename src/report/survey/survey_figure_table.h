#pragma once

// The survey report's figures as one table (figure_table.h), a column for all vehicles and one
// for each direction (report_directions): every output of the report, the figures a site's
// history keeps and the comparison of two surveys take them from here. Each section of the
// figures is one function that adds its rows; a section added here is in every output.
//
// Here, and only here, it is decided where a figure is given: a speed figure only where a speed
// was measured, a share of the measured vehicles (over the limit, in a band, in a histogram's
// bin) only where a vehicle was measured (measured_share), a figure of the posted limit only
// where the limit reads.

#include <cstddef>
#include <optional>
#include <string>

#include "report/rendering/figure_table.h"
#include "report/survey/report.h"

namespace quarvo {

// Vehicles, speed figures, pace, the limit (over it, and the compliance at or under it) and its
// bands, the busiest clock hour, the headways and the free-flowing vehicles: the three tables
// below, one after the other. The JSON, the workbook, the web view and what is kept and compared
// take them as one; the window, the PDF and the figures CSV show each apart.
FigureTable survey_figure_table(const SurveyReport& report);
FigureTable speed_figure_table(const SurveyReport& report);
FigureTable headway_figure_table(const SurveyReport& report);
FigureTable free_flow_figure_table(const SurveyReport& report);

// The sections of survey_figure_table, each adding its rows in order.
void vehicle_rows(FigureTable& table, const SurveyReport& report);
void speed_rows(FigureTable& table, const SurveyReport& report);
void limit_rows(FigureTable& table, const SurveyReport& report);
void busiest_hour_rows(FigureTable& table, const SurveyReport& report);
// The headways: the vehicles with one, those of each bin, those following closely; and the
// free-flowing vehicles' figures: their headway, vehicles, mean, p50, p85, the share
// over the limit. Empty for unknown direction, which has no headways.
void headway_rows(FigureTable& table, const SurveyReport& report);
void free_flow_rows(FigureTable& table, const SurveyReport& report);

// The figures of one clock hour's vehicles, a column a group: vehicles, measured, mean, p50, p85
// and over the limit.
FigureTable hour_figure_table(const SurveyReport& report, const ClockHour& hour);

// `share` of a group's `measured` vehicles, or `vehicles` of them; empty where nothing was
// measured, and where there is no share to give.
FigureCell measured_share(std::size_t measured, const std::optional<VehicleShare>& share);
FigureCell measured_share(std::size_t measured, std::size_t vehicles);

// "50th percentile speed (median)".
std::string percentile_label(int percentile);
// "Over the posted limit of 35 mph".
std::string over_limit_label(const SurveyReport& report);
// "Compliance: at or under the posted limit of 35 mph", the share of the measured vehicles
// beside those over it: the two make up every measured vehicle.
std::string compliance_label(const SurveyReport& report);

// "Headway 0 s", "Headway 5 to 9 s", "Headway 30 s or more".
std::string headway_bin_label(const HeadwayBin& bin);

}  // namespace quarvo
