/*
 * Writes the comparison as one table of nine columns, with the study period, surveys, figures,
 * histogram and notes below each other and told apart by the first column. Rows without a value
 * for a column hold empty text there, so each row has the same number of cells. A failure to open
 * or commit is returned in the file's own words.
 */
#include "report/comparison/comparison_csv.h"

#include <string>

#include "report/comparison/comparison_figures.h"
#include "report/rendering/csv_file.h"

namespace quarvo {
namespace {

// The whole group has no sign of its own to show, so it gets a word.
std::string group_column(ReportDirection d) {
    return d == ReportDirection::All ? std::string("all") : std::string(direction_sign(d));
}

}  // namespace

Result<Done, QString> write_comparison_csv(const SurveyComparison& comparison,
                                           const QString& path) {
    CsvFile file(path);
    if (!file.open()) return fail(file.failure());
    file.add({"Section", "Figure", "Direction", "Before", "After", "Difference", "Low (95 %)",
              "High (95 %)", "Unit"});
    // A study period stands first: every figure below is of it.
    if (const std::string period = period_heading(comparison.before); !period.empty())
        file.add({"Study period", period, "", "", "", "", "", "", ""});
    for (const auto& [label, before, after] : compared_survey_lines(comparison))
        file.add({"Surveys", label, "", before, after, "", "", "", ""});
    for (const GroupComparisonLines& group : comparison_lines(comparison))
        for (const ComparisonLine& line : group.lines)
            file.add({"Figures", line.label, group_column(group.direction),
                      CsvCell::number(line.before), CsvCell::number(line.after),
                      CsvCell::number(line.difference), CsvCell::number(line.interval_low),
                      CsvCell::number(line.interval_high), line.unit});
    // These are shares of each survey in per cent; no difference or interval is given for single
    // bins, so those three cells stay empty.
    for (const ComparisonLine& line : compared_histogram_lines(comparison))
        file.add({"Speed histogram", line.label, "all", CsvCell::number(line.before),
                  CsvCell::number(line.after), "", "", "", "%"});
    for (const std::string& note : comparison.notes)
        file.add({"Notes", note, "", "", "", "", "", "", ""});
    if (!file.commit()) return fail(file.failure());
    return Done{};
}

}  // namespace quarvo
