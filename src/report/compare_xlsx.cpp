#include "report/compare_xlsx.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/survey_dumps.h"
#include "dump/values.h"
#include "report/report_figures.h"
#include "report/xlsx_book.h"

namespace quarvo {
namespace {

using Pick = std::optional<double> (*)(const GroupFigures&);

void surveys_sheet(XlsxSheet& sheet, const SurveyComparison& c) {
    sheet.heading({"Item", "Before", "After"});
    const std::pair<const SurveyReport*, const SurveyReport*> both{&c.before, &c.after};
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
        r.hourly.hours.empty() ? sheet.blank() : sheet.moment(r.hourly.start);
    });
    row("Minute of the last vehicle", [&](const SurveyReport& r) {
        r.hourly.hours.empty() ? sheet.blank() : sheet.moment(r.hourly.last_vehicle);
    });
    row("Posted speed limit", [&](const SurveyReport& r) {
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

std::optional<double> over_limit_percent(const GroupFigures& g) {
    if (!g.over_limit || g.measured == 0) return std::nullopt;
    return g.over_limit->percent;
}

// One figure of both surveys, then the difference and its interval where it is compared.
void figure_row(XlsxSheet& sheet, ReportDirection d, const std::string& label,
                const std::string& unit, const SurveyComparison& c, Pick pick, CellFormat format,
                const std::optional<double>& difference = std::nullopt,
                const std::optional<Interval>& interval = std::nullopt) {
    sheet.text(std::string(direction_words(d))).text(label).text(unit);
    sheet.number(pick(c.before.group(d)), format).number(pick(c.after.group(d)), format);
    sheet.number(difference, CellFormat::Signed);
    if (interval)
        sheet.number(interval->low, CellFormat::Signed).number(interval->high, CellFormat::Signed);
    sheet.end_row();
}

void figures_sheet(XlsxSheet& sheet, const SurveyComparison& c) {
    sheet.heading({"Direction", "Figure", "Unit", "Before", "After", "Difference (after - before)",
                   "Low (95 %)", "High (95 %)"});
    const std::string unit =
        c.same_unit ? c.before.unit : c.before.unit + " before, " + c.after.unit + " after";
    for (ReportDirection d : report_directions) {
        const GroupComparison& g = c.group(d);
        auto general = CellFormat::General;
        figure_row(
            sheet, d, "Vehicles", "", c,
            [](const GroupFigures& f) { return std::optional(double(f.vehicles)); }, general);
        figure_row(
            sheet, d, "Vehicles with a measured speed", "", c,
            [](const GroupFigures& f) { return std::optional(double(f.measured)); }, general);
        figure_row(
            sheet, d, "Mean speed", unit, c,
            [](const GroupFigures& f) {
                return f.speeds ? std::optional(f.speeds->mean) : std::nullopt;
            },
            CellFormat::OneDecimal, g.mean_difference, g.mean_difference_ci95);
        figure_row(
            sheet, d, "Standard deviation (sample, n-1)", unit, c,
            [](const GroupFigures& f) {
                return f.speeds ? f.speeds->standard_deviation : std::nullopt;
            },
            CellFormat::OneDecimal);
        figure_row(
            sheet, d, "50th percentile speed (median)", unit, c,
            [](const GroupFigures& f) {
                return f.speeds ? std::optional(f.speeds->percentiles[1]) : std::nullopt;
            },
            general, g.p50_difference);
        figure_row(
            sheet, d, "85th percentile speed", unit, c,
            [](const GroupFigures& f) {
                return f.speeds ? std::optional(f.speeds->percentiles[2]) : std::nullopt;
            },
            general, g.p85_difference);
        figure_row(sheet, d, "Over the posted limit, share", "%", c, over_limit_percent,
                   CellFormat::OneDecimal, g.over_limit_share_difference,
                   g.over_limit_share_difference_ci95);
        figure_row(
            sheet, d, "Over the posted limit, vehicles", "", c,
            [](const GroupFigures& f) {
                return over_limit_percent(f) ? std::optional(double(f.over_limit->vehicles))
                                             : std::nullopt;
            },
            general);
    }
}

// Both histograms bin by bin: their bins start at multiples of the bin width, so they match.
void histogram_sheet(XlsxSheet& sheet, const SurveyComparison& c) {
    const std::string unit =
        c.same_unit && !c.before.unit.empty() ? " (" + c.before.unit + ")" : "";
    sheet.heading({"Speeds" + unit, "Above" + unit, "Up to" + unit, "Before: vehicles",
                   "Before: share (%)", "After: vehicles", "After: share (%)"});
    std::map<double, std::pair<std::optional<HistogramBin>, std::optional<HistogramBin>>> bins;
    for (const HistogramBin& bin : c.before.histogram) bins[bin.low].first = bin;
    for (const HistogramBin& bin : c.after.histogram) bins[bin.low].second = bin;
    auto side = [&](const std::optional<HistogramBin>& bin, const SurveyReport& r) {
        const std::size_t measured = r.group(ReportDirection::All).measured;
        const std::size_t vehicles = bin ? bin->vehicles : 0;
        sheet.count(vehicles);
        if (measured == 0) return void(sheet.blank());
        sheet.number(100.0 * static_cast<double>(vehicles) / static_cast<double>(measured),
                     CellFormat::OneDecimal);
    };
    for (const auto& [low, pair] : bins) {
        const HistogramBin& any = pair.first ? *pair.first : *pair.second;
        sheet.text(bin_label(any)).number(any.low);
        any.open_ended ? sheet.blank() : sheet.number(any.high);
        side(pair.first, c.before);
        side(pair.second, c.after);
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
    XlsxSheet& charts = book.add_sheet("Charts");
    XlsxSheet& histogram = book.add_sheet("Speed histograms");
    histogram_sheet(histogram, comparison);
    notes_sheet(book.add_sheet("Notes"), comparison);
    const std::uint32_t last = histogram.row() - 1;
    if (last > 0) {
        const std::string unit = comparison.same_unit && !comparison.before.unit.empty()
                                     ? " (" + comparison.before.unit + ")"
                                     : "";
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
