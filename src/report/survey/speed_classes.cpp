/*
 * Turns measured speeds into fixed-width classes, and the class counts of a report into rows and
 * words for its tables. speed_class_of decides the class of one speed, and speed_class_counts
 * applies the same edges to a sorted list in one pass. speed_class_rows reads the counts held in
 * the report's clock hours, takes the edges from speed_class and adds totals and running shares.
 * The text functions only format such cells.
 */
#include "report/survey/speed_classes.h"

#include <algorithm>
#include <cmath>

#include "dump/values.h"
#include "report/survey/report_figures.h"

namespace quarvo {

std::size_t speed_class_of(double speed, int32_t width) {
    // Rounding up puts a speed on an edge in the class below it: at width 5, 30 gives 6 - 1 = 5
    // (over 25 to 30) and 31 gives 7 - 1 = 6. A speed of 0 gives -1, so the clamp comes before the
    // cast to an unsigned type.
    const double place = std::ceil(speed / static_cast<double>(width)) - 1;
    return static_cast<std::size_t>(
        std::clamp(place, 0.0, static_cast<double>(speed_classes_at_most - 1)));
}

std::vector<std::size_t> speed_class_counts(const std::vector<double>& sorted, int32_t width) {
    std::vector<std::size_t> counts;
    if (sorted.empty()) return counts;
    const std::size_t classes = speed_class_of(sorted.back(), width) + 1;
    counts.reserve(classes);
    auto from = sorted.begin();
    for (std::size_t i = 0; i + 1 < classes; ++i) {
        const double edge = static_cast<double>(i + 1) * width;
        // upper_bound steps past speeds equal to the edge, so they stay in the lower class, as in
        // speed_class_of. Speeds 28, 30 and 31 at width 5 give five zeros, then 2 and 1.
        const auto to = std::upper_bound(from, sorted.end(), edge);
        counts.push_back(static_cast<std::size_t>(to - from));
        from = to;
    }
    // The last class takes whatever remains without looking at an edge, so speeds beyond the last
    // permitted class are counted too.
    counts.push_back(static_cast<std::size_t>(sorted.end() - from));
    return counts;
}

SpeedClassCell speed_class(const SurveyReport& report, std::size_t index) {
    const auto width = static_cast<double>(report.speed_class_width);
    SpeedClassCell cell;
    cell.above = static_cast<double>(index) * width;
    if (index + 1 < speed_classes_at_most) cell.up_to = cell.above + width;
    return cell;
}

std::vector<SpeedClassRow> speed_class_rows(const SurveyReport& report) {
    std::vector<SpeedClassRow> rows;
    const std::vector<ClockHour>& hours = report.hourly.hours;
    for (std::size_t h = 0; h < hours.size(); ++h)
        for (ReportDirection d : report_directions) {
            const std::vector<std::size_t>& counts =
                hours[h].speed_classes[static_cast<std::size_t>(d)];
            if (counts.empty()) continue;
            SpeedClassRow row{h, d, 0, {}};
            for (std::size_t vehicles : counts) row.total += vehicles;
            std::size_t below = 0;
            for (std::size_t i = 0; i < counts.size(); ++i) {
                SpeedClassCell cell = speed_class(report, i);
                cell.vehicles = counts[i];
                below += counts[i];
                // Rounded to a tenth from whole numbers, half up, as one_decimal would round it.
                const std::size_t tenths = (2000 * below + row.total) / (2 * row.total);
                // One vehicle of three gives (2000 + 3) / 6 = 333, so 33.3; the last class has
                // below equal to the total and comes to exactly 100.
                cell.cumulative_percent = static_cast<double>(tenths) / 10;
                row.classes.push_back(cell);
            }
            rows.push_back(std::move(row));
        }
    return rows;
}

std::string speed_class_label(const SpeedClassCell& cell) {
    if (!cell.up_to) return "over " + speed_text(cell.above);
    return "over " + speed_text(cell.above) + " to " + speed_text(*cell.up_to);
}

std::string speed_class_words(const SurveyReport& report) {
    // Without a unit the width still reads as a phrase, "5-unit classes".
    return number_text(report.speed_class_width) +
           (report.unit.empty() ? std::string("-unit") : " " + report.unit) + " classes";
}

std::string cumulative_text(const SpeedClassCell& cell) {
    return one_decimal(cell.cumulative_percent) + " %";
}

}  // namespace quarvo
