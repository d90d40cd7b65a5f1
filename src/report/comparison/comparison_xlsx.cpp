/*
 * Saves a comparison as a workbook with sheets for the surveys, the figures, a chart, the
 * histograms and the notes. Each sheet function writes its heading and then its rows cell by cell
 * from left to right, so a cell left out moves the ones after it. Figures and histogram bins come
 * from comparison_table and compared_histogram and are stored as figures, not as the worded texts.
 * The chart reads its data from the histogram sheet, which therefore has to be filled first.
 */
#include "report/comparison/comparison_xlsx.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/survey_dumps.h"
#include "dump/values.h"
#include "report/comparison/comparison_figures.h"
#include "report/rendering/figure_xlsx.h"
#include "report/rendering/xlsx_book.h"
#include "report/survey/report_figures.h"

namespace quarvo {
namespace {

void surveys_sheet(XlsxSheet& sheet, const SurveyComparison& c) {
    sheet.heading({"Item", "Before", "After"});
    const std::pair<const SurveyReport*, const SurveyReport*> both{&c.before, &c.after};
    // Calls the same cell function for the before and then the after survey. The function has to
    // write exactly one cell each time, or the columns no longer match the heading.
    auto row = [&](const char* label, auto cell) {
        sheet.text(label);
        cell(*both.first);
        cell(*both.second);
        sheet.end_row();
    };
    row("Batch number", [&](const SurveyReport& r) { sheet.text(r.batch); });
    row("Location", [&](const SurveyReport& r) { sheet.text(r.header_text("Location")); });
    row("Start date", [&](const SurveyReport& r) { sheet.stored_date(r.header_text("Date")); });
    row("Start time", [&](const SurveyReport& r) { sheet.stored_clock(r.header_text("Time")); });
    row("Survey starts", [&](const SurveyReport& r) {
        // A survey without counted hours has no moments to show. The blank cell keeps the after
        // survey in its own column.
        r.hourly.hours.empty() ? sheet.blank() : sheet.moment(r.hourly.start);
    });
    row("Minute of the last vehicle", [&](const SurveyReport& r) {
        r.hourly.hours.empty() ? sheet.blank() : sheet.moment(r.hourly.last_vehicle);
    });
    row("Posted speed limit", [&](const SurveyReport& r) {
        // A known limit is stored as a number; otherwise the cell holds the header's text.
        r.limit ? sheet.number(*r.limit) : sheet.text(r.header_text("Violation_Alert"));
    });
    row("Speed unit", [&](const SurveyReport& r) { sheet.text(r.unit); });
    row("Radar mode", [&](const SurveyReport& r) { sheet.text(r.mode); });
    row("Download", [&](const SurveyReport& r) {
        sheet.text(
            download_end_words(r.download ? std::optional(r.download->early_end) : std::nullopt));
    });
    row("Vehicles",
        [&](const SurveyReport& r) { sheet.count(r.group(ReportDirection::All).vehicles); });
}

// One line of the figures: both surveys' figures, then the difference and its interval.
void figure_row(XlsxSheet& sheet, const std::string& group, const std::string& label,
                const std::string& unit, const std::array<FigureCell, 2>& surveys,
                const FigureCell& difference, const std::array<FigureCell, 2>& interval) {
    sheet.text(group).text(label).text(unit);
    put_figure(sheet, surveys[0]);
    put_figure(sheet, surveys[1]);
    put_figure(sheet, difference);
    // An end without a value is simply not written. That shifts nothing, because the interval's
    // two columns are the last ones of the row.
    for (const FigureCell& end : interval)
        if (!end.empty()) put_figure(sheet, end);
    sheet.end_row();
}

void figures_sheet(XlsxSheet& sheet, const SurveyComparison& c) {
    sheet.heading({"Direction", "Figure", "Unit", "Before", "After", "Difference (after - before)",
                   "Low (95 %)", "High (95 %)"});
    // One unit cell serves both surveys, so with different units it names both, such as "mph
    // before, km/h after".
    const std::string speed_unit =
        c.same_unit ? c.before.unit : c.before.unit + " before, " + c.after.unit + " after";
    for (const ComparedGroup& group : comparison_table(c))
        for (const ComparedRow& row : group.rows) {
            const std::string unit = row.in_speed_unit ? speed_unit : row.unit;
            // A share takes two rows, so that each cell holds a single number. The difference and
            // the interval go with the per cent; the row of vehicles is passed empty cells for
            // them, as the counts are not compared.
            if (row.kind == FigureKind::Share) {
                // A share is its per cent, compared, then its vehicles.
                const std::array<FigureCell, 2> percents{percent_of(row.surveys[0]),
                                                         percent_of(row.surveys[1])};
                figure_row(sheet, c.group_words(group.direction), row.label + ", share", unit,
                           percents, row.difference, row.interval);
                figure_row(sheet, c.group_words(group.direction), row.label + ", vehicles", "",
                           row.surveys, {}, {});
                continue;
            }
            figure_row(sheet, c.group_words(group.direction), row.label, unit, row.surveys,
                       row.difference, row.interval);
        }
}

// Both histograms bin by bin, each bin's vehicles and share in each survey.
void histogram_sheet(XlsxSheet& sheet, const SurveyComparison& c) {
    // The unit is put into the headings only when it is known and holds for both surveys.
    const std::string unit =
        c.same_unit && !c.before.unit.empty() ? " (" + c.before.unit + ")" : "";
    sheet.heading({"Speeds" + unit, "Above" + unit, "Up to" + unit, "Before: vehicles",
                   "Before: share (%)", "After: vehicles", "After: share (%)"});
    for (const ComparedBin& bin : compared_histogram(c)) {
        sheet.text(bin_label(bin.bin)).number(bin.bin.low);
        // An open-ended bin has no upper speed. Its cell is left blank so that the vehicles and
        // shares stay under their headings.
        bin.bin.open_ended ? sheet.blank() : sheet.number(bin.bin.high);
        // Writes vehicles and share side by side for each survey. Counted from 0, the shares land
        // in columns 4 and 6, which the chart refers to by number.
        for (std::size_t s = 0; s < 2; ++s) put_share(sheet.count(bin.vehicles[s]), bin.shares[s]);
        sheet.end_row();
    }
}

void notes_sheet(XlsxSheet& sheet, const SurveyComparison& c) {
    sheet.heading({"Note"});
    for (const std::string& note : c.notes) sheet.text(note).end_row();
}

}  // namespace

Result<Done, QString> write_comparison_workbook(const SurveyComparison& comparison,
                                                const QString& path) {
    XlsxBook book;
    surveys_sheet(book.add_sheet("Surveys"), comparison);
    figures_sheet(book.add_sheet("Figures"), comparison);
    // The charts sheet is added before its data so that it comes ahead of the histograms in the
    // workbook, and is filled last. Both references are used again after the notes sheet is added,
    // so they rely on add_sheet leaving earlier sheets in place.
    XlsxSheet& charts = book.add_sheet("Charts");
    XlsxSheet& histogram = book.add_sheet("Speed histograms");
    histogram_sheet(histogram, comparison);
    notes_sheet(book.add_sheet("Notes"), comparison);
    // The heading is row 0 and the bins follow from row 1, so with 12 bins last is 12 and the
    // chart covers rows 1 to 12. With no bins last is 0 and the charts sheet stays empty.
    const std::uint32_t last = histogram.row() - 1;
    if (last > 0) {
        const std::string unit = comparison.same_unit && !comparison.before.unit.empty()
                                     ? " (" + comparison.before.unit + ")"
                                     : "";
        // Both series take their labels from column 0, the bins' speeds, and their values from the
        // share columns 4 and 6. A column added to or moved in the histogram sheet has to be
        // followed here.
        book.add_chart(charts, 1, 1,
                       {ChartKind::Columns,
                        "Speed histograms, before and after",
                        "Speed" + unit,
                        "Share of the measured vehicles (%)",
                        {{"Before: batch " + comparison.before.batch, &histogram, 1, last, 0, 4},
                         {"After: batch " + comparison.after.batch, &histogram, 1, last, 0, 6}}});
    }
    return book.save(path);
}

}  // namespace quarvo
