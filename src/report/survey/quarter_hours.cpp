/*
 * Cuts a survey's clock hours into quarter hours, finds the AM and PM peak hours among them, and
 * words both as lines of figures. peak_hours_of flattens the hours with quarters_of and slides a
 * window of four quarters over them, keeping the best window for each group and half of the day.
 * quarter_hour_lines and peak_hour_lines only read a report, the latter its peak_hours, which must
 * be filled in before. peak_hour_definition states the same rules in words and has to change with
 * them.
 */
#include "report/survey/quarter_hours.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "dump/values.h"

namespace quarvo {
namespace {

// `number` runs on through midnight, so two quarters adjoin exactly when their numbers differ by
// 1, whatever their dates; a gap shows as a larger step.
struct Quarter {
    std::int64_t number = 0;  // quarter hours since 12:00 AM of 01/01/1970
    SurveyMoment start;
    std::array<std::size_t, report_groups> vehicles{};
    bool whole = false;
};

std::vector<Quarter> quarters_of(const std::vector<ClockHour>& hours) {
    std::vector<Quarter> quarters;
    quarters.reserve(hours.size() * quarters_per_hour);
    // Only the quarters from first_quarter to last_quarter are taken, so an hour may give fewer
    // than four. Day 2, hour 5, quarter 3 gets the number (2 * 24 + 5) * 4 + 3 = 215. The result
    // is in time order only if `hours` is.
    for (const ClockHour& hour : hours)
        for (int q = hour.first_quarter; q <= hour.last_quarter; ++q)
            quarters.push_back({(day_number(hour.date) * 24 + hour.hour) * quarters_per_hour + q,
                                quarter_start(hour, q), hour.quarters[static_cast<std::size_t>(q)],
                                hour.whole_quarters[static_cast<std::size_t>(q)]});
    return quarters;
}

std::string count_text(std::size_t count) {
    return number_text(static_cast<double>(count));
}

// "fewer than 50 vehicles".
std::string few_vehicles_text() {
    // The limit comes from the constant, so the label changes with it.
    return "fewer than " + count_text(few_vehicles_below) + " vehicles";
}

}  // namespace

// Quarter 0 starts at minute 0 and quarter 3 at minute 45.
SurveyMoment quarter_start(const ClockHour& hour, int quarter) {
    return {hour.date, hour.hour, quarter * quarter_minutes};
}

// `hours` must be in time order without repeats: both the test for gaps and the rule that the
// earliest of equal hours wins rest on it.
PeakHours peak_hours_of(const std::vector<ClockHour>& hours) {
    const std::vector<Quarter> quarters = quarters_of(hours);
    PeakHours peaks;
    // Written as a sum because the sizes are unsigned: size() - 4 would wrap round for a survey of
    // fewer than four quarters, while this simply ends the loop. Six quarters give windows
    // starting at 0, 1 and 2.
    for (std::size_t i = 0; i + quarters_per_hour <= quarters.size(); ++i) {
        const Quarter& first = quarters[i];
        // As the numbers rise, comparing the two ends is enough: 10, 11, 12, 13 differ by 3 and
        // pass, while 10, 11, 40, 41 differ by 31 and are skipped.
        if (quarters[i + quarters_per_hour - 1].number - first.number != quarters_per_hour - 1)
            continue;  // the hour would reach across a gap
        // A quarter the survey or the period holds in part would weigh its few minutes as 15.
        if (!std::all_of(quarters.begin() + static_cast<std::ptrdiff_t>(i),
                         quarters.begin() + static_cast<std::ptrdiff_t>(i + quarters_per_hour),
                         [](const Quarter& q) { return q.whole; }))
            continue;
        // The start alone decides the half: a window from 11:45 AM counts as AM although it ends
        // at 12:45 PM.
        const bool am = first.start.hour < 12;
        (am ? peaks.am_possible : peaks.pm_possible) = true;
        // By now the half is marked as possible, before any vehicle is counted, so that
        // peak_hour_lines can tell a half without vehicles from one without a whole hour.
        auto& half = am ? peaks.am : peaks.pm;
        // Each group has its own peak, so the peaks of the two directions may start at different
        // times.
        for (std::size_t g = 0; g < report_groups; ++g) {
            std::size_t vehicles = 0;
            std::size_t busiest = 0;
            for (std::size_t q = i; q < i + quarters_per_hour; ++q) {
                vehicles += quarters[q].vehicles[g];
                busiest = std::max(busiest, quarters[q].vehicles[g]);
            }
            // Skipping an empty window also keeps `busiest` above 0 for the division below. With
            // <= a later window of equal count does not replace the earlier one.
            if (vehicles == 0 || (half[g] && vehicles <= half[g]->vehicles)) continue;
            // Quarters of 10, 20, 30 and 20 vehicles make 80 in all and 30 at the busiest: 80 / (4
            // * 30) = 0.67.
            half[g] = PeakHour{
                first.start, vehicles,
                static_cast<double>(vehicles) / (quarters_per_hour * static_cast<double>(busiest))};
        }
    }
    return peaks;
}

std::vector<FigureLine> quarter_hour_lines(const SurveyReport& report) {
    std::vector<FigureLine> lines;
    // Hours and gaps are handed over by one walk, so the lines keep its order: a line for each
    // quarter an hour holds, and a single line for a whole gap.
    each_hour_and_gap(
        report,
        [&](const ClockHour& hour) {
            for (int q = hour.first_quarter; q <= hour.last_quarter; ++q) {
                const SurveyMoment start = quarter_start(hour, q);
                FigureLine line{moment_text(start), "", {}, {}, {}, {}};
                if (!hour.whole_quarters[static_cast<std::size_t>(q)])
                    line.remark = "partial quarter hour";
                for (std::size_t g = 0; g < report_groups; ++g)
                    line.values[g] = count_text(hour.quarters[static_cast<std::size_t>(q)][g]);
                lines.push_back(std::move(line));
            }
        },
        [&](std::size_t gap) {
            FigureLine line{gap_dates(report.gaps[gap]),  "", {}, {},
                            gap_remark(report.gaps[gap]), gap};
            // A gap is known to hold no vehicle, so its cells say 0 instead of staying blank.
            line.values.fill("0");
            lines.push_back(std::move(line));
        });
    return lines;
}

std::vector<FigureLine> peak_hour_lines(const SurveyReport& report) {
    std::vector<FigureLine> lines;
    const PeakHours& peak_hours = report.peak_hours;
    // Both halves go through the same code and give four lines each, so there are eight lines even
    // when no peak hour exists. The arrays are passed by pointer to avoid copying them into the
    // tuples.
    for (const auto& [half, peaks, possible] :
         {std::tuple{"AM", &peak_hours.am, peak_hours.am_possible},
          std::tuple{"PM", &peak_hours.pm, peak_hours.pm_possible}}) {
        const std::string name = std::string(half) + " peak hour";
        FigureLine start{name + " (60 minutes from)", "", {}, {}, {}, {}};
        FigureLine vehicles{"Vehicles in the " + name, "", {}, {}, {}, {}};
        FigureLine factor{name + " factor", "", {}, {}, {}, {}};
        FigureLine few{name + " of " + few_vehicles_text(), "", {}, {}, {}, {}};
        for (std::size_t g = 0; g < report_groups; ++g) {
            const std::optional<PeakHour>& peak = (*peaks)[g];
            // Only the start line gets a text for a group without a peak; its other three cells
            // stay blank.
            if (!peak) {
                // Every output shows the value: it says why where the survey allows no hour.
                start.values[g] = possible ? "none" : "none: no whole hour";
                continue;
            }
            start.values[g] = moment_text(peak->start);
            vehicles.values[g] = count_text(peak->vehicles);
            factor.values[g] = peak_hour_factor_text(peak->peak_hour_factor);
            few.values[g] = peak->few_vehicles() ? "yes" : "no";
        }
        // Filled for every group first, then moved out; the order of this list is the order of the
        // lines in the output.
        for (FigureLine* line : {&start, &vehicles, &factor, &few})
            lines.push_back(std::move(*line));
    }
    return lines;
}

// The quoted "none: no whole hour" is the text peak_hour_lines writes and must stay the same in
// both. The limit of few vehicles is inserted from the constant, but the other numbers are written
// out by hand.
std::string peak_hour_definition() {
    return "The busiest clock hour is the clock hour, from hh:00 to hh:59, with the most "
           "vehicles. A peak hour is the 60 minutes with the most vehicles that start on a "
           "quarter hour (hh:00, hh:15, hh:30 or hh:45), over all the survey's days, made of four "
           "whole quarter hours in a row: a quarter hour that the survey or the study period "
           "holds only in part (the survey starts or ends within it, or a window of the period "
           "does) belongs to no peak hour, and the hour does not reach across a run without a "
           "vehicle. The AM peak hour "
           "starts before 12:00 noon (from 12:00 AM to 11:45 AM, so it may end as late as "
           "12:45 PM), the PM peak hour at or after it. Of equal hours, the earliest is given. "
           "The peak hour factor is the peak hour's vehicles divided by 4 times those of its "
           "busiest quarter hour: 1.00 when its four quarter hours are alike, 0.25 when all its "
           "vehicles pass in one of them. A peak hour of fewer than " +
           number_text(static_cast<double>(few_vehicles_below)) +
           " vehicles is marked: its factor rests on too few to be relied on. None is given "
           "where the survey has no four whole quarter hours in a row starting in that half of "
           "the day (\"none: no whole hour\"), or no vehicle of that column in them.";
}

// Two decimals even for a whole number: a factor of 1 reads "1.00", as peak_hour_definition quotes
// it.
std::string peak_hour_factor_text(double factor) {
    return format_number(factor, "0.00");
}

}  // namespace quarvo
