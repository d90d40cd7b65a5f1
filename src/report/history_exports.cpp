#include "report/history_exports.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "database/survey_dumps.h"
#include "dump/values.h"
#include "report/csv_file.h"
#include "report/history_charts.h"
#include "report/history_figures.h"
#include "report/pdf_pages.h"
#include "report/report_figures.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

using Rows = std::vector<std::vector<QString>>;

qreal mm(qreal millimetres) {
    return PdfPages::mm(millimetres);
}

Rows rows_of(const HistoryRow& headings, const std::vector<HistoryRow>& rows) {
    Rows out;
    std::vector<QString> heading;
    for (const std::string& h : headings) heading.push_back(from_latin1(h));
    out.push_back(heading);
    for (const HistoryRow& row : rows) {
        std::vector<QString> cells;
        for (const std::string& cell : row) cells.push_back(from_latin1(cell));
        out.push_back(cells);
    }
    return out;
}

void draw_history(PdfPages& pages, const SiteHistory& h) {
    pages.paragraph(from_latin1(history_title(h)), PdfPages::font(15, true), mm(1), 2);
    pages.paragraph(from_latin1(history_subtitle(h)), PdfPages::font(9), mm(4));
    pages.heading(QStringLiteral("Surveys"), mm(20));
    pages.table({rows_of(history_survey_headings(), history_survey_rows(h)),
                 {0.09, 0.18, 0.09, 0.09, 0.05, 0.09, 0.1, 0.08, 0.07, 0.16},
                 {true, true, true, true, false, false, false, false, true, true},
                 true,
                 7.5,
                 2});
    for (ReportDirection d : report_directions) {
        pages.heading(from_latin1(std::string(direction_words(d))), mm(20));
        pages.table({rows_of(history_group_headings(), history_group_rows(h, d)),
                     {0.12, 0.11, 0.09, 0.09, 0.08, 0.07, 0.07, 0.07, 0.19, 0.11},
                     {true, true, false, false, false, false, false, true, false, true},
                     true,
                     7.5,
                     1});
    }
    for (HistoryChartKind kind :
         {HistoryChartKind::Speeds, HistoryChartKind::OverLimit, HistoryChartKind::Volumes})
        draw_history_chart(pages.painter(), pages.block(mm(72), mm(5)), kind, h);
    pages.heading(QStringLiteral("Notes"), mm(10));
    for (const std::string& note : history_notes(h))
        pages.paragraph(from_latin1(note), PdfPages::font(7.5), mm(1));
}

std::string iso_day(const std::optional<Date>& day) {
    if (!day) return {};
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", day->year, day->month, day->day);
    return text.data();
}

std::string optional_number(const std::optional<double>& value, bool one) {
    if (!value) return {};
    return one ? one_decimal(*value) : number_text(*value);
}

}  // namespace

Result<Done, QString> write_history_pdf(const SiteHistory& history, const QString& path) {
    const QString title = from_latin1(history_title(history));
    return write_pdf(
        path, title, title, [&](PdfPages& pages) { draw_history(pages, history); },
        from_latin1(history_period_heading(history)));
}

Result<Done, QString> write_history_csv(const SiteHistory& history, const QString& path) {
    CsvFile file(path);
    if (!file.open()) return fail(file.failure());
    file.add({"Batch", "Location", "First day", "Last day", "Days", "Direction", "Vehicles",
              "Measured", "Mean speed", "p50", "p85", "Unit", "Over the limit",
              "Over the limit (%)", "Posted limit", "Few vehicles", "Average daily traffic",
              "Study period", "Download"});
    const std::string period = history.period.restricted() ? period_words(history.period)
                                                           : std::string("the whole survey");
    for (const HistorySurvey& survey : history.surveys) {
        const KeptFigures& f = survey.figures;
        const FigureTable figures = kept_figure_table(f);
        for (std::size_t g = 0; g < f.groups.size(); ++g) {
            auto value = [&](const char* key) {
                return CsvCell::number(figure_text(figures.cell(key, g)).value);
            };
            const FigureText over = figure_text(figures.cell("over_limit", g));
            const std::string& direction = f.groups[g].direction;
            file.add(
                {f.batch, survey.location, iso_day(f.first_day), iso_day(f.last_day),
                 CsvCell::number(f.first_day ? number_text(static_cast<double>(f.calendar_days))
                                             : ""),
                 direction, value("vehicles"), value("measured"), value("mean"), value("p50"),
                 value("p85"), f.unit, CsvCell::number(over.value), CsvCell::number(over.share),
                 CsvCell::number(f.posted_limit ? number_text(*f.posted_limit) : ""),
                 figure_text(figures.cell("few_vehicles", g)).value,
                 CsvCell::number(direction == "all" ? optional_number(f.average_daily_traffic, true)
                                                    : ""),
                 period, download_end_words(survey.early_end)});
        }
    }
    if (!file.commit()) return fail(file.failure());
    return Done{};
}

}  // namespace quarvo
