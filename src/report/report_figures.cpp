#include "report/report_figures.h"

#include <cstddef>
#include <string_view>

#include "dump/values.h"

namespace quarvo {
namespace {

std::string count_text(std::size_t count) {
    return number_text(static_cast<double>(count));
}

std::string speed_unit_words(const SurveyReport& report) {
    return report.unit.empty() ? std::string() : " " + report.unit;
}

// A line whose value is worked out from each group that has one.
template <class Value>
FigureLine line(std::string label, std::string unit, const SurveyReport& report, Value value) {
    FigureLine figure{std::move(label), std::move(unit), {}, {}};
    for (std::size_t g = 0; g < report_groups; ++g) value(report.groups[g], figure, g);
    return figure;
}

template <class Get>
FigureLine speed_line(std::string label, const SurveyReport& report, Get get) {
    return line(std::move(label), report.unit, report,
                [&](const GroupFigures& group, FigureLine& figure, std::size_t g) {
                    if (group.speeds) figure.values[g] = get(*group.speeds);
                });
}

void put_share(FigureLine& figure, std::size_t g, const VehicleShare& share) {
    figure.values[g] = count_text(share.vehicles);
    figure.shares[g] = one_decimal(share.percent);
}

std::string percentile_label(int p) {
    std::string label = number_text(p) + "th percentile speed";
    if (p == 50) label += " (median)";
    return label;
}

}  // namespace

std::string speed_text(double speed) {
    return number_text(speed);
}

std::string one_decimal(double value) {
    return format_number(value, "0.0");
}

std::string line_label(const FigureLine& line) {
    return line.unit.empty() ? line.label : line.label + " (" + line.unit + ")";
}

std::string line_cell(const FigureLine& line, std::size_t group) {
    const std::string& value = line.values[group];
    const std::string& share = line.shares[group];
    return share.empty() ? value : value + " (" + share + " %)";
}

std::string report_title(const SurveyReport& report) {
    return "Survey report of batch " + report.batch;
}

std::string nothing_to_report_message(const std::string& batch) {
    return "There is nothing to report: batch " + batch + " has no vehicle records.";
}

std::string hour_label(const ClockHour& hour) {
    return format_short_date(hour.date) + " " +
           format_time_ampm(format_number(hour.hour, "00") + ":00");
}

std::string bin_label(const HistogramBin& bin) {
    if (bin.open_ended) return "over " + speed_text(bin.low);
    return "over " + speed_text(bin.low) + " to " + speed_text(bin.high);
}

std::vector<LabelledText> header_lines(const SurveyReport& report) {
    const std::pair<const char*, const char*> fields[] = {
        {"Location", "Location"},
        {"Location code", "Location_Code"},
        {"Start date", "Date"},
        {"Start time", "Time"},
        {"Direction of traffic", "Direction"},
        {"Zone", "Zone"},
        {"Posted speed limit", "Violation_Alert"},
        {"Radar mode", "Radar_Mode"},
        {"High speed cutoff", "Blank_Speed"},
        {"High speed alarm", "Alarm_Speed"},
    };
    std::vector<LabelledText> lines{{"Batch number", report.batch}};
    for (const auto& [label, field] : fields) lines.emplace_back(label, report.header_text(field));
    return lines;
}

std::vector<FigureLine> figure_lines(const SurveyReport& report) {
    std::vector<FigureLine> lines;
    lines.push_back(
        line("Vehicles", "", report, [](const GroupFigures& group, FigureLine& f, std::size_t g) {
            f.values[g] = count_text(group.vehicles);
        }));
    lines.push_back(line("Vehicles with a measured speed", "", report,
                         [](const GroupFigures& group, FigureLine& f, std::size_t g) {
                             f.values[g] = count_text(group.measured);
                         }));
    lines.push_back(speed_line("Mean speed", report,
                               [](const SpeedFigures& s) { return one_decimal(s.mean); }));
    lines.push_back(
        speed_line("Standard deviation (sample, n-1)", report, [](const SpeedFigures& s) {
            return s.standard_deviation ? one_decimal(*s.standard_deviation) : std::string();
        }));
    lines.push_back(speed_line("Lowest speed", report,
                               [](const SpeedFigures& s) { return speed_text(s.minimum); }));
    lines.push_back(speed_line("Highest speed", report,
                               [](const SpeedFigures& s) { return speed_text(s.maximum); }));
    for (std::size_t i = 0; i < report_percentiles.size(); ++i)
        lines.push_back(
            speed_line(percentile_label(report_percentiles[i]), report,
                       [i](const SpeedFigures& s) { return speed_text(s.percentiles[i]); }));

    const std::string pace_name = number_text(pace_width) +
                                  (report.unit.empty() ? std::string("-unit") : " " + report.unit) +
                                  " pace";
    lines.push_back(speed_line(pace_name, report, [](const SpeedFigures& s) {
        return speed_text(s.pace.low) + " to under " + speed_text(s.pace.high);
    }));
    lines.push_back(line("Vehicles in the pace", "", report,
                         [](const GroupFigures& group, FigureLine& f, std::size_t g) {
                             if (group.speeds) put_share(f, g, group.speeds->pace.share);
                         }));

    if (report.limit) {
        const std::string limit = number_text(*report.limit) + speed_unit_words(report);
        lines.push_back(line("Over the posted limit of " + limit, "", report,
                             [](const GroupFigures& group, FigureLine& f, std::size_t g) {
                                 if (group.over_limit && group.measured > 0)
                                     put_share(f, g, *group.over_limit);
                             }));
        const std::vector<SpeedBand>& bands = report.group(ReportDirection::All).bands;
        for (std::size_t b = 0; b < bands.size(); ++b) {
            std::string label = "Over " + number_text(bands[b].low);
            if (bands[b].high) label += " to " + number_text(*bands[b].high);
            label += speed_unit_words(report) + " (" + bands[b].field + ")";
            lines.push_back(line(std::move(label), "", report,
                                 [b](const GroupFigures& group, FigureLine& f, std::size_t g) {
                                     if (b < group.bands.size() && group.measured > 0)
                                         put_share(f, g, group.bands[b].share);
                                 }));
        }
    }

    lines.push_back(
        line("Peak hour", "", report, [&](const GroupFigures&, FigureLine& f, std::size_t g) {
            if (const auto& peak = report.hourly.peak[g])
                f.values[g] = hour_label(report.hourly.hours[*peak]);
        }));
    lines.push_back(line("Vehicles in the peak hour", "", report,
                         [&](const GroupFigures&, FigureLine& f, std::size_t g) {
                             if (const auto& peak = report.hourly.peak[g])
                                 f.values[g] = count_text(report.hourly.hours[*peak].vehicles[g]);
                         }));
    return lines;
}

std::vector<FigureLine> hourly_lines(const SurveyReport& report) {
    std::vector<FigureLine> lines;
    for (const ClockHour& hour : report.hourly.hours) {
        FigureLine figure{hour_label(hour), "", {}, {}};
        for (std::size_t g = 0; g < report_groups; ++g)
            figure.values[g] = count_text(hour.vehicles[g]);
        lines.push_back(std::move(figure));
    }
    return lines;
}

std::vector<FigureLine> histogram_lines(const SurveyReport& report) {
    std::vector<FigureLine> lines;
    const std::size_t measured = report.group(ReportDirection::All).measured;
    for (const HistogramBin& bin : report.histogram) {
        FigureLine figure{bin_label(bin), report.unit, {}, {}};
        figure.values[0] = count_text(bin.vehicles);
        figure.shares[0] =
            one_decimal(100.0 * static_cast<double>(bin.vehicles) / static_cast<double>(measured));
        lines.push_back(std::move(figure));
    }
    return lines;
}

std::vector<LabelledText> stored_summary_lines(const SurveyReport& report) {
    // What each field holds, as the summary writes it.
    static const std::pair<const char*, const char*> meanings[] = {
        {"Batch_Number", "Batch number"},
        {"Posted_Limit", "Posted speed limit"},
        {"Number_Under", "Vehicles at or below the limit"},
        {"Number_Over", "Vehicles above the limit"},
        {"Averge_Over", "Average speed above the limit"},
        {"Min_Speed", "Lowest speed"},
        {"Max_Speed", "Highest speed"},
        {"Average_Speed", "Average speed"},
        {"Pace_Low", "Pace band, low end"},
        {"Pace_High", "Pace band, high end"},
        {"Pace_Total", "Vehicles within the pace band"},
        {"Total_Vehicles", "All vehicles"},
        {"Pace_Percent", "Share within the pace band"},
        {"85th_Percentile", "85th percentile estimate"},
        {"Total_Approach", "Approaching vehicles"},
        {"Total_Receeding", "Receding vehicles"},
        {"Total_Unknown", "Vehicles of unknown direction"},
        {"Total_Time", "Survey length"},
        {"Start_Time", "Start time"},
        {"Stop_Time", "Time of the last record"},
        {"Start_Date", "Start date"},
        {"Stop_Date", "Date of the last record"},
        {"Over_5", "First band above the limit"},
        {"Over_10", "Second band"},
        {"Over_15", "Third band"},
        {"Over_20", "Fourth band"},
        {"Over_25", "Fifth band"},
        {"Over_26", "Above the fifth band"},
    };
    std::vector<LabelledText> lines;
    if (!report.stored_summary) return lines;
    for (const StoredField& field : *report.stored_summary) {
        std::string meaning;
        for (const auto& [name, words] : meanings)
            if (field.name == name) meaning = words;
        lines.emplace_back(meaning.empty() ? field.name : meaning + " (" + field.name + ")",
                           field.value.value_or(std::string()));
    }
    return lines;
}

std::vector<std::string> report_notes(const SurveyReport& report) {
    std::vector<std::string> notes;
    if (report.nothing_to_report()) {
        notes.push_back(nothing_to_report_message(report.batch));
        return notes;
    }
    const std::string unit = report.unit.empty() ? std::string("units") : report.unit;
    notes.emplace_back(
        "Percentiles by nearest rank: the p-th percentile speed is the speed of the vehicle at "
        "rank p/100 x N rounded up, counted from the slowest of the N vehicles with a measured "
        "speed; no interpolation.");
    notes.push_back("The pace is the " + number_text(pace_width) + " " + unit +
                    " range holding the most vehicles, from a measured speed's whole part up to, "
                    "not including, that plus " +
                    number_text(pace_width) + "; of ranges holding as many, the lowest is given.");
    notes.emplace_back(
        "Shares are per cent of the vehicles of the same column with a measured speed. The "
        "standard deviation is that of a sample (divided by n-1).");
    const std::size_t unmeasured =
        report.group(ReportDirection::All).vehicles - report.group(ReportDirection::All).measured;
    if (unmeasured > 0)
        notes.push_back(count_text(unmeasured) +
                        (unmeasured == 1 ? " vehicle has" : " vehicles have") +
                        " no measured speed: counted among the vehicles and in their direction, "
                        "left out of every speed figure.");
    if (report.unit.empty())
        notes.push_back("The radar mode \"" + report.mode +
                        "\" is neither MPH nor KPH: speeds are shown without a unit and the speed "
                        "bands of the survey summary are not counted.");
    if (!report.limit)
        notes.push_back("The posted speed limit \"" + report.header_text("Violation_Alert") +
                        "\" is too large to compare the speeds with.");
    else if (!report.unit.empty() && report.group(ReportDirection::All).bands.empty())
        notes.push_back("The speed bands above the posted limit \"" +
                        report.header_text("Violation_Alert") + "\" are too large to count.");
    if (report.other_direction > 0)
        notes.push_back(count_text(report.other_direction) +
                        (report.other_direction == 1 ? " vehicle has" : " vehicles have") +
                        " a direction other than +, - and ?: counted among all vehicles only.");
    if (report.hourly.without_clock > 0)
        notes.push_back(count_text(report.hourly.without_clock) +
                        (report.hourly.without_clock == 1 ? " vehicle has" : " vehicles have") +
                        " no readable clock time or date and " +
                        (report.hourly.without_clock == 1 ? "is" : "are") +
                        " left out of the hourly volume.");
    if (!report.histogram.empty() && report.histogram.back().open_ended)
        notes.push_back("The last bin of the speed histogram holds every speed over " +
                        speed_text(report.histogram.back().low) + ".");
    if (!report.stored_summary) notes.emplace_back("No survey summary is stored for this batch.");
    return notes;
}

}  // namespace quarvo
