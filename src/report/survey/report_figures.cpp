/*
 * Turns a finished SurveyReport into text: labelled values, table lines with one cell per
 * direction group, and the notes that explain them. The functions read the report and change
 * nothing in it, so they can be called in any order. Rows of the figure tables pass through
 * figure_lines_of, which drops those that do not apply. The hour and day tables go through
 * in_order, which sets the gaps among the hours or days at the places the report gives. The notes
 * are full sentences, worded from the same constants and counts as the figures they explain.
 */
#include "report/survey/report_figures.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "dump/values.h"
#include "report/survey/survey_figure_table.h"
#include "report/survey/weekdays.h"

namespace quarvo {
namespace {

// The count goes through a double because number_text takes one; whole numbers stay exact up to
// 2^53, far beyond any count of vehicles.
std::string count_text(std::size_t count) {
    return number_text(static_cast<double>(count));
}

// Begins with its own space so that it can follow a number directly. A radar mode without a unit
// gives an empty text, which leaves no stray space behind.
std::string speed_unit_words(const SurveyReport& report) {
    return report.unit.empty() ? std::string() : " " + report.unit;
}

// Ends in "measured" so that it reads both as a remark of its own in hour_remarks and before the
// word "vehicles" in report_notes. The number comes from few_vehicles_below, so the words follow
// the threshold that marks the hours.
std::string few_vehicles_words() {
    return "fewer than " + number_text(static_cast<double>(few_vehicles_below)) + " measured";
}

std::string day_count_text(std::size_t days) {
    return count_text(days) + (days == 1 ? " complete day" : " complete days");
}

// The days of every gap of whole days.
double gap_days(const SurveyReport& report) {
    // Gaps of hours are passed over: their days stand in the day table as ordinary rows, so
    // counting them here would not match the caption "in runs of two or more".
    double days = 0;
    for (const VehicleGap& gap : report.gaps)
        if (gap.whole_days) days += static_cast<double>(gap.days);
    return days;
}

// The days covered whole that lie in a gap, "06/10/2001 to 06/13/2001 (4 days)", runs of them
// joined by "and", the first few of many runs and the days of the rest; empty when none does.
std::string gap_days_left_out(const SurveyReport& report) {
    // The first listed day is the anchor from which day numbers become dates again below, so
    // nothing can be named without one.
    if (report.daily.days.empty()) return {};
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    // Runs arrive in rising order, so one that begins the day after the last run ends lengthens
    // it: 10 to 13 followed by 14 to 14 becomes 10 to 14, while 16 to 16 starts a new run.
    auto add = [&](std::int64_t first, std::int64_t last) {
        if (!runs.empty() && runs.back().second + 1 == first)
            runs.back().second = last;
        else
            runs.emplace_back(first, last);
    };
    // This index runs on across the days and never goes back, so a gap is added once, ahead of the
    // first listed day after it, which keeps the runs rising. The complete days of a gap are taken
    // as its last ones, since its first day may be partial: a gap from the 10th to the 13th with 3
    // complete days adds the 11th to the 13th.
    std::size_t gap = 0;
    for (const SurveyDay& day : report.daily.days) {
        const std::int64_t number = day_number(day.date);
        for (; gap < report.gaps.size() && day_number(report.gaps[gap].last) < number; ++gap)
            if (report.gaps[gap].whole_days && report.gaps[gap].complete_days > 0)
                add(day_number(report.gaps[gap].last) - report.gaps[gap].complete_days + 1,
                    day_number(report.gaps[gap].last));
        // A day that is listed in the table but lies whole within a gap of hours is a run of one
        // day, or lengthens the run that ended the day before.
        if (day.in_gap) add(number, number);
    }
    constexpr std::size_t runs_named = 5;
    std::string text;
    std::int64_t rest = 0;
    // Counted before the list is cut to runs_named, as the later runs are gone afterwards. With
    // seven runs, the last two of 3 days and 1 day, the text ends in "and 4 days more in later
    // runs".
    for (std::size_t r = runs_named; r < runs.size(); ++r)
        rest += runs[r].second - runs[r].first + 1;
    if (runs.size() > runs_named) runs.resize(runs_named);
    // The runs hold day numbers only, so each date is found by its distance in days from the first
    // listed day. Both ends belong to the run, hence the + 1 in its length: 10 to 13 is 4 days.
    for (const auto& [first, last] : runs) {
        const Date from =
            add_days(report.daily.days.front().date,
                     static_cast<int32_t>(first - day_number(report.daily.days.front().date)));
        const Date to = add_days(from, static_cast<int32_t>(last - first));
        text += (text.empty() ? "" : " and ") + date_text(from);
        if (last > first) text += " to " + date_text(to);
        text += " (" + number_text(static_cast<double>(last - first + 1)) +
                (last == first ? " day)" : " days)");
    }
    if (rest > 0)
        text += " and " + number_text(static_cast<double>(rest)) + (rest == 1 ? " day" : " days") +
                " more in later runs";
    return text;
}

// When the survey runs, what counts as partial, and what the days are averaged over.
std::vector<std::string> survey_span_notes(const SurveyReport& report) {
    const HourlyVolume& hourly = report.hourly;
    std::vector<std::string> notes;
    // Without hours the start and the last vehicle of the survey mean nothing, so no sentence may
    // quote them.
    if (hourly.hours.empty()) return notes;
    notes.push_back("The survey runs from " + moment_text(hourly.start) +
                    " to the end of the minute of its last vehicle, " +
                    moment_text(hourly.last_vehicle) +
                    "; an hour or a day it does not cover whole is marked partial.");
    if (!hourly.starts_at_header)
        notes.push_back("The Header's start (" + report.header_text("Date") + " " +
                        report.header_text("Time") +
                        ") does not read as a time before the first vehicle: the survey is "
                        "taken to start with its first vehicle.");
    // Worked out once for two uses: it decides how the lack of a complete day is worded, and it is
    // the list in the note on the days left out. When days were left out, saying that no day is
    // covered whole would be untrue, so the sentence speaks of days with a vehicle instead.
    const std::string left_out = gap_days_left_out(report);
    if (report.daily.complete_days > 0)
        notes.push_back("The average daily traffic and the average day are taken over the " +
                        day_count_text(report.daily.complete_days) + ".");
    else if (left_out.empty())
        notes.emplace_back(
            "No day is covered from 12:00 AM to midnight: there is no average daily traffic and "
            "no average day.");
    else
        notes.emplace_back(
            "No day with a vehicle is covered from 12:00 AM to midnight: there is no average "
            "daily traffic and no average day.");
    if (!left_out.empty())
        notes.push_back("Left out of the complete days: " + left_out +
                        ", covered whole but within a run of 24 clock hours or more without a "
                        "vehicle, which a stopped or garbled clock explains better than days "
                        "without traffic; the weekday and weekend averages leave them out too.");
    if (report.shows_days())
        notes.emplace_back(
            "The survey is longer than two days: its charts show the vehicles of each day and "
            "the average day instead of each clock hour.");
    return notes;
}

// What a study period means for the figures and the tables.
std::vector<std::string> period_notes(const SurveyReport& report) {
    const StudyPeriod& period = report.period;
    if (!period.restricted()) return {};
    std::vector<std::string> notes;
    // The report's groups hold the period's vehicles only, while survey_vehicles counts every
    // record of the batch; the sentence needs both, as in "120 of the survey's 900 vehicles".
    const std::size_t in = report.group(ReportDirection::All).vehicles;
    const std::size_t without = report.survey_vehicles.without_clock;
    std::string counted = "Every figure is of the study period (" + period_words(period) +
                          "): " + count_text(in) + " of the survey's " +
                          count_text(report.survey_vehicles.in_survey) + " vehicles pass in it";
    if (without > 0)
        counted += "; " + count_text(without) + (without == 1 ? " vehicle has" : " vehicles have") +
                   " no readable clock time or date and " + (without == 1 ? "is" : "are") +
                   " outside it";
    // The stored summary is shown as it was stored, so it is the one set of figures the period
    // does not narrow; a reader comparing the two has to be told.
    notes.push_back(counted + ". The stored survey summary is that of the whole survey.");
    notes.emplace_back(
        "The hour and day tables hold the period's hours and days only; an hour or a day of the "
        "period that the survey, --from or --to does not hold whole, or an hour that a window "
        "holds in part, is marked partial. The average daily traffic and the average day are "
        "taken over the days of the period held whole, each counting only the period's hours.");
    // One window across midnight is enough to need the note, because vehicles after midnight then
    // count on the day before and the day table would otherwise seem to disagree with the dates.
    const bool night = std::any_of(period.hours.begin(), period.hours.end(),
                                   [](const ClockWindow& w) { return w.across_midnight(); });
    if (night)
        notes.emplace_back(
            "A window across midnight belongs to the day it starts on, for the days chosen and "
            "in the day table: a night's vehicles after midnight count on the day before.");
    return notes;
}

// Calls `item` for each of `items` and `gap` for each gap's index, in the order they stand; `place`
// is where a gap stands among the items. A vehicle follows every gap, but one the study period
// ends within stands last.
template <class Item, class Each, class Gap>
void in_order(const std::vector<Item>& items, const std::vector<VehicleGap>& gaps,
              std::size_t VehicleGap::*place, Each each, Gap gap) {
    // Walks the items and the gaps together. The gaps have to come in rising order of their place,
    // since only the next one is compared: one out of order would hold back those behind it until
    // the end. The inner loop lets several gaps stand before the same item.
    std::size_t next = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (; next < gaps.size() && gaps[next].*place == i; ++next) gap(next);
        each(items[i]);
    }
    // Gaps whose place is the number of items, past the last index, are not met in the loop above
    // and are given here.
    for (; next < gaps.size(); ++next) gap(next);
}

// A gap among the hours or the days: its dates, no vehicle in any column, and its remark.
FigureLine gap_line(const SurveyReport& report, std::size_t gap) {
    // The index of the gap is kept in the line, which tells a gap's row from the row of an
    // ordinary hour or day.
    FigureLine line{gap_dates(report.gaps[gap]), "", {}, {}, gap_remark(report.gaps[gap]), gap};
    // Filled for every group, as a gap holds no vehicle of any direction; an empty cell would read
    // as a figure that was not worked out.
    line.values.fill("0");
    return line;
}

// The figures of one clock hour across the groups.
HourLines hour_lines(const SurveyReport& report, const ClockHour& hour) {
    // Holds one hour with its figures as rows and the groups as their cells. The marks for few
    // vehicles are kept per group, because an hour may have enough measured vehicles in one
    // direction and too few in the other.
    HourLines lines{hour_label(hour), hour.partial, {}, {}, {}};
    lines.figures = figure_lines_of(hour_figure_table(report, hour));
    for (std::size_t g = 0; g < report_groups; ++g)
        lines.few_vehicles[g] = hour.speeds[g].few_vehicles();
    return lines;
}

}  // namespace

// The unit stands in brackets after the label, as in "Mean (mph)"; a line without a unit, such as
// a count, is its label alone.
std::string line_label(const FigureLine& line) {
    return line.unit.empty() ? line.label : line.label + " (" + line.unit + ")";
}

// Joins the value and its share into one cell text. The group is an index in the order of
// report_directions and must be below report_groups, as it is not checked.
std::string line_cell(const FigureLine& line, std::size_t group) {
    return FigureText{line.values[group], line.shares[group]}.joined();
}

std::string report_title(const SurveyReport& report) {
    return "Survey report of batch " + report.batch;
}

std::string nothing_to_report_message(const std::string& batch) {
    return "There is nothing to report: batch " + batch + " has no vehicle records.";
}

// Names the hour by its first minute. The tables of volume and of speeds both take their row
// labels from here, so the same hour reads alike in each.
std::string hour_label(const ClockHour& hour) {
    return date_text(hour.date) + " " + clock_text(hour.hour, 0);
}

// The words follow the bounds of a bin, low left out and high included: a speed of exactly 30
// belongs to "over 25 to 30", not to "over 30 to 35". An open last bin has no upper end to name.
std::string bin_label(const HistogramBin& bin) {
    if (bin.open_ended) return "over " + speed_text(bin.low);
    return "over " + speed_text(bin.low) + " to " + speed_text(bin.high);
}

// Tells two empty reports apart. A batch without records gets the plain message even under a study
// period, since the period is not the reason; otherwise the message names the period that holds
// none of its vehicles.
std::string nothing_to_report_text(const SurveyReport& report) {
    if (!report.period.restricted() || report.survey_vehicles.in_survey == 0)
        return nothing_to_report_message(report.batch);
    return "There is nothing to report: no vehicle of batch " + report.batch +
           " passes in the study period (" + period_words(report.period) + ").";
}

// Empty when the period is not restricted, so a caller can test the text to learn whether there is
// a heading to show.
std::string period_heading(const SurveyReport& report) {
    if (!report.period.restricted()) return {};
    return "Study period: " + period_words(report.period);
}

std::vector<LabelledText> period_lines(const SurveyReport& report) {
    if (!report.period.restricted()) return {};
    return {{"Study period", period_words(report.period)},
            {"Vehicles in the period", count_text(report.group(ReportDirection::All).vehicles)},
            {"Vehicles in the survey", count_text(report.survey_vehicles.in_survey)},
            {"Vehicles without a readable clock time, outside the period",
             count_text(report.survey_vehicles.without_clock)}};
}

// Empty when no group needs the warning. It covers the whole survey or period by group; the marks
// of single hours come from hour_remarks.
std::string few_vehicles_warning(const SurveyReport& report) {
    std::vector<std::string> groups;
    for (ReportDirection d : report_directions) {
        const GroupFigures& group = report.group(d);
        // A group with nothing measured has no percentiles or pace to warn of, so it is passed
        // over, although its count of 0 is below the threshold too.
        if (group.measured == 0 || !few_vehicles(group)) continue;
        groups.push_back(report.group_words(d) + " " + count_text(group.measured));
    }
    if (groups.empty()) return {};
    std::string list;
    // The first entry is tested before the last, so a single group gets no "and" before it. Three
    // groups read as "a, b and c".
    for (std::size_t i = 0; i < groups.size(); ++i)
        list += (i == 0 ? "" : i + 1 == groups.size() ? " and " : ", ") + groups[i];
    return "Few vehicles: fewer than " + count_text(few_vehicles_below) + " with a measured speed" +
           (report.period.restricted() ? " in the study period" : "") + " (" + list + "), so " +
           (groups.size() == 1 ? "that column's" : "those columns'") +
           " percentiles and pace are not reliable.";
}

// The batch number comes from the report itself and the other rows from the stored Header row. A
// field that is null or missing still has its row, with an empty value, so the list keeps its
// shape from survey to survey.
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
    for (const auto& [label, field] : fields) {
        std::string value = report.header_text(field);
        // As every date and time of the report reads; a text that is neither stays as stored.
        if (std::string_view(field) == "Date") {
            // read_date yields nothing for a text that is no date, and the value then keeps what
            // was stored.
            if (const auto date = read_date(value)) value = date_text(*date);
        } else if (std::string_view(field) == "Time") {
            value = format_time_ampm(value);
        }
        lines.emplace_back(label, std::move(value));
    }
    // The names the survey gives its directions, which head the columns of every table.
    const DirectionNames& names = report.direction_names;
    if (names.approaching) lines.emplace_back("Direction + (approaching)", *names.approaching);
    if (names.receding) lines.emplace_back("Direction - (receding)", *names.receding);
    return lines;
}

// The one way from a table's cells to text, shared by the speed, headway, free-flow, busiest hour
// and single hour tables, so a change to the wording of a cell reaches all of them.
std::vector<FigureLine> figure_lines_of(const FigureTable& table) {
    std::vector<FigureLine> lines;
    for (const FigureRow& row : table.rows) {
        if (!row.applies) continue;
        FigureLine line{row.label, row.unit, {}, {}, {}, {}};
        // A row may have fewer cells than there are groups; the loop stops at the shorter of the
        // two, and the values and shares of the remaining groups stay empty texts.
        for (std::size_t g = 0; g < report_groups && g < row.cells.size(); ++g) {
            FigureText text = figure_text(row.cells[g]);
            line.values[g] = std::move(text.value);
            line.shares[g] = std::move(text.share);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<FigureLine> figure_lines(const SurveyReport& report) {
    return figure_lines_of(speed_figure_table(report));
}

std::vector<FigureLine> headway_lines(const SurveyReport& report) {
    return figure_lines_of(headway_figure_table(report));
}

std::vector<FigureLine> free_flow_lines(const SurveyReport& report) {
    return figure_lines_of(free_flow_figure_table(report));
}

// The wording changes with the period, since a restricted one also cuts headways at its edges. The
// first literal is made a std::string because two plain literals cannot be joined with +. The
// hours and seconds quoted come from gap_hours_at_least and following_closely_under, so they
// cannot drift from those constants.
std::string headway_definition(const SurveyReport& report) {
    return std::string(
               "Headways are whole seconds from the vehicle ahead in the same direction, "
               "from the records' offsets, which the sign gives in whole seconds: two "
               "vehicles of one second are 0 s apart, the later in record order (by "
               "offset, then as stored) following the earlier. A vehicle has no headway "
               "when no vehicle of its direction passes before it in the ") +
           (report.period.restricted() ? "study period" : "survey") + ", or when " +
           number_text(static_cast<double>(gap_hours_at_least)) +
           " clock hours or more without a vehicle" +
           (report.period.restricted() ? " or an edge of the study period" : "") +
           " lie between the two. Vehicles of unknown direction (?) have none, as the vehicle "
           "ahead of them cannot be told; the column of all vehicles counts the headways of + "
           "and - vehicles, each in its own direction. Following closely: a headway under " +
           number_text(static_cast<double>(following_closely_under)) +
           " s, its share of the vehicles with a headway.";
}

// The threshold quoted is the one held in the report's own period, so two reports made with
// different thresholds each state theirs.
std::string free_flow_definition(const SurveyReport& report) {
    return "Free-flowing vehicles have a headway of at least " +
           number_text(report.period.free_flow_at_least) +
           " s (--free-flow); a vehicle without a headway is not among them. Their mean, 50th and "
           "85th percentile speeds (by nearest rank; the 85th is the operating speed) and their "
           "share over the posted limit are of those with a measured speed.";
}

// busiest_hour_rows adds its rows to a table it is handed, so an empty one is given here and the
// result holds those rows alone.
std::vector<FigureLine> busiest_hour_lines(const SurveyReport& report) {
    FigureTable busiest;
    busiest_hour_rows(busiest, report);
    return figure_lines_of(busiest);
}

// One line for each listed hour and one for each gap of either kind, so the result can be longer
// than hourly.hours and an index into it is not an index into the hours.
std::vector<FigureLine> hourly_lines(const SurveyReport& report) {
    std::vector<FigureLine> lines;
    in_order(
        report.hourly.hours, report.gaps, &VehicleGap::hour,
        [&](const ClockHour& hour) {
            FigureLine figure{hour_label(hour), "", {}, {}, hour.partial ? "partial hour" : "", {}};
            for (std::size_t g = 0; g < report_groups; ++g)
                figure.values[g] = count_text(hour.vehicles[g]);
            lines.push_back(std::move(figure));
        },
        [&](std::size_t gap) { lines.push_back(gap_line(report, gap)); });
    return lines;
}

// Has the same order of rows as hourly_lines, because both place the gaps by VehicleGap::hour.
std::vector<HourLines> hourly_speed_lines(const SurveyReport& report) {
    std::vector<HourLines> hours;
    hours.reserve(report.hourly.hours.size() + report.gaps.size());
    in_order(
        report.hourly.hours, report.gaps, &VehicleGap::hour,
        [&](const ClockHour& hour) { hours.push_back(hour_lines(report, hour)); },
        [&](std::size_t gap) {
            // As a quiet hour reads: no vehicle, nothing measured, no speed.
            HourLines lines = hour_lines(report, ClockHour{});
            // The line was built from a default ClockHour, whose date means nothing, so its label
            // has to be replaced by the dates of the gap.
            lines.label = gap_dates(report.gaps[gap]);
            // An hour with 0 measured vehicles counts as one with few, so the marks set by
            // hour_lines are cleared: a gap is explained by its own remark.
            lines.few_vehicles = {};
            lines.gap = gap;
            // Every figure of the gap carries the remark, and hour_remarks reads it from the first
            // of them.
            for (FigureLine& figure : lines.figures) {
                figure.gap = gap;
                figure.remark = gap_remark(report.gaps[gap]);
            }
            hours.push_back(std::move(lines));
        });
    return hours;
}

// The unit is written on the three speed columns only, as counts have none. The headings after
// "p85" shift by one when there is no limit, so "Remarks" should be found as the last heading
// rather than by a fixed index.
std::vector<std::string> hourly_speed_headings(const SurveyReport& report) {
    const std::string unit = report.unit.empty() ? std::string() : " (" + report.unit + ")";
    std::vector<std::string> headings{"Hour",        "Vehicles",   "Measured",
                                      "Mean" + unit, "p50" + unit, "p85" + unit};
    // Without a readable limit there is no share over it, so the column is left out. With a limit
    // of 55 in mph the heading is "Over 55 mph".
    if (report.limit)
        headings.push_back("Over " + number_text(*report.limit) + speed_unit_words(report));
    headings.emplace_back("Remarks");
    return headings;
}

// The remark of a gap replaces all others. For an ordinary hour both remarks can apply and are
// joined: "partial hour, fewer than 50 measured". The result depends on the group, while the
// partial mark is the same for all of them.
std::string hour_remarks(const HourLines& hour, std::size_t group) {
    if (hour.gap && !hour.figures.empty()) return hour.figures.front().remark;
    std::string remarks = hour.partial ? "partial hour" : "";
    if (hour.few_vehicles[group]) remarks += (remarks.empty() ? "" : ", ") + few_vehicles_words();
    return remarks;
}

std::vector<FigureLine> daily_lines(const SurveyReport& report) {
    std::vector<FigureLine> lines;
    in_order(
        report.daily.days, report.gaps, &VehicleGap::day,
        [&](const SurveyDay& day) {
            // A partial day is named as such first; the remark on a run without a vehicle is for a
            // day that is covered whole and still left out of the averages.
            FigureLine line{day_label(day.date),
                            "",
                            {},
                            {},
                            day.partial  ? "partial day"
                            : day.in_gap ? "in a run without a vehicle: no complete day"
                                         : "",
                            {}};
            for (std::size_t g = 0; g < report_groups; ++g)
                line.values[g] = count_text(day.vehicles[g]);
            lines.push_back(std::move(line));
        },
        [&](std::size_t gap) {
            // A gap of hours holds days that are listed as they are.
            if (report.gaps[gap].whole_days) lines.push_back(gap_line(report, gap));
        });
    return lines;
}

// Whether any minute of the clock hour lies in one of the period's windows. A period without
// windows holds every hour.
bool period_holds_hour(const StudyPeriod& period, int hour) {
    if (period.hours.empty()) return true;
    // Hour and windows are compared in minutes of the day, each with its end left out. A window
    // from 420 to 540 (7:00 to 9:00 AM) holds hour 8, 480 to 540, but not hour 9, which starts at
    // 540. A window across midnight is tested as two parts: from its start to the day's end, and
    // from 0 to its end.
    const int from = hour * 60;
    const int to = from + 60;
    auto overlaps = [&](int low, int high) { return low < to && from < high; };
    return std::any_of(period.hours.begin(), period.hours.end(), [&](const ClockWindow& w) {
        return w.across_midnight() ? overlaps(w.from, minutes_a_day) || overlaps(0, w.to)
                                   : overlaps(w.from, w.to);
    });
}

// Figures to be shown are rounded to whole vehicles; the other kind keeps one decimal.
std::string days_average_text(double vehicles, DayFigures figures) {
    return figures == DayFigures::Shown ? whole_vehicles(vehicles) : one_decimal(vehicles);
}

// Without an average the value is a reason instead of a number, so the text must not be read back
// as one. The reason differs when days were covered whole but left out because they lie in a gap.
std::vector<LabelledText> daily_summary_lines(const SurveyReport& report, DayFigures figures) {
    const DailyVolume& daily = report.daily;
    std::vector<LabelledText> lines{
        {"Complete days", count_text(daily.complete_days)},
        {report.period.restricted()
             ? "Average daily traffic of the period's hours (vehicles a complete day)"
             : "Average daily traffic (vehicles a complete day)",
         daily.average_daily_traffic ? days_average_text(*daily.average_daily_traffic, figures)
                                     : std::string(gap_days_left_out(report).empty()
                                                       ? "none: no day is covered whole"
                                                       : "none: no day with a vehicle is covered "
                                                         "whole")},
    };
    // These two rows explain why the days on the clock can far exceed the complete days; without a
    // gap of whole days they would add nothing.
    if (report.has_gaps_of_days()) {
        lines.emplace_back("Days on the survey's clock",
                           number_text(static_cast<double>(daily.calendar_days)));
        lines.emplace_back("Days without a vehicle in runs of two or more",
                           number_text(gap_days(report)));
    }
    return lines;
}

// Empty without a complete day, otherwise 24 lines from hour 0 to hour 23. Only the first group's
// value is filled, as the average day is kept for all vehicles and not by direction.
std::vector<FigureLine> average_day_lines(const SurveyReport& report, DayFigures figures) {
    std::vector<FigureLine> lines;
    if (!report.daily.average_day) return lines;
    for (std::size_t h = 0; h < 24; ++h) {
        FigureLine line{clock_text(static_cast<int>(h), 0), "", {}, {}, {}, {}};
        // A mean of an hour keeps its decimal: a few vehicles an hour are still told apart.
        line.values[0] =
            figures == DayFigures::Shown && !period_holds_hour(report.period, static_cast<int>(h))
                ? std::string(outside_the_period)
                : one_decimal((*report.daily.average_day)[h]);
        lines.push_back(std::move(line));
    }
    return lines;
}

// One line for each bin, with its count and share in the first group's cell and the other groups
// left empty: the histogram is of all vehicles.
std::vector<FigureLine> histogram_lines(const SurveyReport& report) {
    std::vector<FigureLine> lines;
    // The shares are of the measured vehicles, not of all of them, since a vehicle without a speed
    // falls in no bin.
    const std::size_t measured = report.group(ReportDirection::All).measured;
    for (const HistogramBin& bin : report.histogram) {
        FigureLine figure{bin_label(bin), report.unit, {}, {}, {}, {}};
        FigureText text = figure_text(measured_share(measured, bin.vehicles));
        figure.values[0] = std::move(text.value);
        figure.shares[0] = std::move(text.share);
        lines.push_back(std::move(figure));
    }
    return lines;
}

std::vector<StoredSummaryLine> stored_summary_lines(const SurveyReport& report) {
    // What each field holds, as the summary writes it; its figures beside the measured ones
    // have captions of their own.
    static const std::pair<const char*, const char*> captions[] = {
        {"Batch_Number", "Batch number"},
        {"Posted_Limit", "Posted speed limit as typed"},
        {"Number_Under", "Vehicles at or below the limit"},
        {"Number_Over", "Vehicles above the limit"},
        {"Averge_Over", "Average speed of those above the limit"},
        {"Min_Speed", "Lowest speed"},
        {"Max_Speed", "Highest speed"},
        {"Average_Speed", "Average speed"},
        {"Pace_Low", "Band around the average speed, low end"},
        {"Pace_High", "Band around the average speed, high end"},
        {"Pace_Total", "Vehicles in the band around the average"},
        {"Total_Vehicles", "All vehicles"},
        {"Pace_Percent", "Share in the band around the average"},
        {"85th_Percentile", "85th percentile estimate, 1.175 x the average speed (not measured)"},
        {"Total_Approach", "Approaching vehicles"},
        {"Total_Receeding", "Receding vehicles"},
        {"Total_Unknown", "Vehicles of unknown direction"},
        {"Total_Time", "Survey length"},
        {"Start_Time", "Start time"},
        {"Stop_Time", "Time of the last record"},
        {"Start_Date", "Start date"},
        {"Stop_Date", "Date of the last record"},
        {"Over_5", "Vehicles in the first band above the limit"},
        {"Over_10", "Vehicles in the second band"},
        {"Over_15", "Vehicles in the third band"},
        {"Over_20", "Vehicles in the fourth band"},
        {"Over_25", "Vehicles in the fifth band"},
        {"Over_26", "Vehicles above the fifth band"},
    };
    std::vector<StoredSummaryLine> lines;
    if (!report.stored_summary) return lines;
    // The lines keep the order of the stored row. The captions are matched by the exact field
    // name, so spellings such as "Averge_Over" and "Total_Receeding" have to stay as the stored
    // row has them; changed here, the field would lose its caption.
    for (const StoredField& field : *report.stored_summary) {
        // A field without a caption in the list is shown under its own name rather than dropped.
        std::string caption = field.name;
        for (const auto& [name, words] : captions)
            if (field.name == name) caption = words;
        // A null value becomes an empty text, so null and empty look the same from here on.
        lines.push_back({std::move(caption), field.name, field.value.value_or(std::string())});
    }
    return lines;
}

// The notes come in reading order: first what may make the figures doubtful (a jump of the clock,
// few vehicles), then how they are worked out, then what was left out or could not be counted.
std::vector<std::string> report_notes(const SurveyReport& report) {
    std::vector<std::string> notes;
    // This note stands alone: the others explain figures that a report without vehicles does not
    // have.
    if (report.nothing_to_report()) {
        notes.push_back(nothing_to_report_text(report));
        return notes;
    }
    if (std::string clock = clock_note(report); !clock.empty()) notes.push_back(std::move(clock));
    if (std::string few = few_vehicles_warning(report); !few.empty())
        notes.push_back(std::move(few));
    for (std::string& note : period_notes(report)) notes.push_back(std::move(note));
    // A stand-alone word is needed inside the sentence on the pace, so a mode without a unit reads
    // "10 units range" rather than leaving a hole.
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
    notes.push_back(headway_definition(report));
    notes.push_back(free_flow_definition(report));
    notes.push_back(
        "Speeds by hour: the mean, p50 and p85 of the hour's vehicles with a measured speed, by "
        "the same rule; an hour with " +
        few_vehicles_words() + " vehicles is marked so: its speeds rest on few vehicles.");
    for (std::string& note : survey_span_notes(report)) notes.push_back(std::move(note));
    // The measured vehicles are part of the group's vehicles, so this unsigned difference cannot
    // wrap below zero.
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
    // The second case is reached only with a limit that reads. Bands are also empty for a mode
    // without a unit, which has its own note above, so the unit is tested to keep the limit from
    // being blamed for it.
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
    // The test for an empty histogram comes first, as back() must not be called on an empty
    // vector.
    if (!report.histogram.empty() && report.histogram.back().open_ended)
        notes.push_back("The last bin of the speed histogram holds every speed over " +
                        speed_text(report.histogram.back().low) + ".");
    if (!report.stored_summary) notes.emplace_back("No survey summary is stored for this batch.");
    return notes;
}

// A gap of whole days is given by its dates alone. A gap of hours adds the clock, from the first
// minute of its first hour to the last minute of its last: hours 22 to 21 of the next day read
// from 10:00 PM to 9:59 PM, which is 24 hours.
std::string gap_dates(const VehicleGap& gap) {
    if (gap.whole_days) return date_text(gap.first) + " to " + date_text(gap.last);
    return date_text(gap.first) + " " + clock_text(gap.first_hour, 0) + " to " +
           date_text(gap.last) + " " + clock_text(gap.last_hour, 59);
}

// Counts the gap in the unit it is listed by, hours or days. The text repeats the dates, so it can
// be read apart from the row's label.
std::string gap_remark(const VehicleGap& gap) {
    if (!gap.whole_days)
        return "no vehicle from " + gap_dates(gap) + " (" +
               number_text(static_cast<double>(gap.hours)) + " hours)";
    return "no vehicle from " + gap_dates(gap) + " (" + number_text(static_cast<double>(gap.days)) +
           " days)";
}

// Empty without a gap. Otherwise it describes the longest gap only and points to the record that
// follows it, where a garbled offset would show.
std::string clock_note(const SurveyReport& report) {
    if (report.gaps.empty()) return {};
    // Compared by clock hours, which both kinds of gap hold, so a run of hours can be weighed
    // against one of whole days. Of equally long gaps the earliest is kept, as only a longer one
    // replaces it.
    const VehicleGap* longest = &report.gaps.front();
    for (const VehicleGap& gap : report.gaps)
        if (gap.hours > longest->hours) longest = &gap;
    // Decides the wording below: as soon as one gap is a run of hours, "two or more days" would
    // not be true of all the runs.
    const bool all_days = std::all_of(report.gaps.begin(), report.gaps.end(),
                                      [](const VehicleGap& gap) { return gap.whole_days; });
    const RecordPlace& next = longest->next;
    std::string note = "The survey's clock runs over " +
                       number_text(static_cast<double>(report.daily.calendar_days)) +
                       " days, from " + moment_text(report.hourly.start) + " to " +
                       moment_text(report.hourly.last_vehicle) + ", yet no vehicle passes from " +
                       gap_dates(*longest) + ": ";
    // Used only in the branches where the record's offset reads. Without an offset its place is 0,
    // so the last branch names the vehicle by its time and avoids "record 0".
    const std::string record = "record " + count_text(next.place) +
                               " in record order (by offset), the vehicle of " +
                               moment_text(next.at);
    // A jump can be stated only with the offsets on both sides. With just the later one, that
    // offset is given by itself.
    if (next.offset && next.previous_offset)
        note += "the offset jumps from " + number_text(*next.previous_offset) + " to " +
                number_text(*next.offset) + " seconds at " + record + ".";
    else if (next.offset)
        note += record + ", has the offset " + number_text(*next.offset) + " seconds.";
    else
        note += "the next vehicle passes on " + moment_text(next.at) + ".";
    if (report.gaps.size() > 1)
        note += " That is the longest of " + count_text(report.gaps.size()) +
                (all_days ? " runs of two or more days without a vehicle."
                          : " runs of 24 clock hours or more without a vehicle.");
    note += all_days ? " Each run is one row of the hour and day tables."
                     : " Each run is one row of the hour tables, and a run of two or more whole "
                       "days one row of the day table too; the other days are listed.";
    note +=
        " Unless the sign stood that long without traffic, a garbled offset (a line error) is "
        "the likely cause: look at that record in the survey dump.";
    return note;
}

}  // namespace quarvo
