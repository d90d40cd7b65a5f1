/*
 * Writes a loaded history as a workbook of six sheets. Each sheet function fills its rows from
 * left to right, one call for each cell, so the order of the calls has to match the order of the
 * headings. Figures come from kept_figure_table by key and group index, and a value that is absent
 * still takes its cell. The charts hold no numbers of their own: add_charts points them at ranges
 * of the "Chart data" sheet, so chart_data_sheet has to run first, and both must be given the same
 * list of units.
 */
#include "report/history/history_xlsx.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "database/survey_dumps.h"
#include "report/history/history_figures.h"
#include "report/rendering/figure_xlsx.h"
#include "report/rendering/xlsx_book.h"

namespace quarvo {
namespace {

// The moment of a minute of the clock.
SurveyMoment moment_of(double minute) {
    // Minutes count from the start of 1 January 1970. A half minute, which the middle of a survey
    // can have, is rounded down.
    const auto whole = static_cast<std::int64_t>(std::floor(minute));
    // Integer division rounds towards zero, so minutes before 1970 need a form of their own to
    // land on the earlier day. With 1440 minutes a day, -1 gives day -1 and minute 1439, which is
    // 23:59 on 31 December 1969, and -1440 gives day -1 and minute 0. On the other side, 1500
    // gives day 1 and 01:00.
    const std::int64_t day = whole >= 0 ? whole / minutes_a_day : (whole + 1) / minutes_a_day - 1;
    const auto of_day = static_cast<int>(whole - day * minutes_a_day);
    return {add_days(Date{1970, 1, 1}, static_cast<int32_t>(day)), of_day / 60, of_day % 60};
}

void site_sheet(XlsxSheet& sheet, const SiteHistory& h) {
    sheet.heading({"Item", "Value"});
    sheet.text(h.of_chosen_surveys() ? "Surveys chosen" : "Site")
        .text(h.of_chosen_surveys() ? history_title(h) : h.site)
        .end_row();
    sheet.text("Surveys").count(h.surveys.size()).end_row();
    sheet.text("Study period")
        .text(h.period.restricted() ? period_words(h.period) : "the whole of each survey")
        .end_row();
}

void surveys_sheet(XlsxSheet& sheet, const SiteHistory& h) {
    sheet.heading({"Batch", "Location", "First day", "Last day", "Middle of the survey", "Days",
                   "Vehicles", "Average daily traffic", "Posted limit", "Unit", "Mean speed", "p50",
                   "p85", "Over the limit (%)", "Few vehicles", "Download"});
    // One row for each survey, with the figures of all its vehicles. The blanks matter: a skipped
    // cell would move the rest of the row under the wrong headings.
    for (const HistorySurvey& s : h.surveys) {
        const KeptFigures& f = s.figures;
        const FigureTable figures = kept_figure_table(f);
        const auto all = static_cast<std::size_t>(ReportDirection::All);
        sheet.text(f.batch).text(s.location);
        f.first_day ? sheet.date(*f.first_day) : sheet.blank();
        f.last_day ? sheet.date(*f.last_day) : sheet.blank();
        s.middle() ? sheet.moment(moment_of(*s.middle())) : sheet.blank();
        // Without a first day the number of days is left blank rather than shown as a number.
        f.first_day ? sheet.number(static_cast<double>(f.calendar_days)) : sheet.blank();
        put_figure(sheet, figures.cell("vehicles", all))
            .number(f.average_daily_traffic, CellFormat::Whole);
        f.posted_limit ? sheet.number(*f.posted_limit) : sheet.blank();
        sheet.text(f.unit);
        for (const char* key : {"mean", "p50", "p85"}) put_figure(sheet, figures.cell(key, all));
        put_share(sheet, figures.cell("over_limit", all));
        put_figure(sheet, figures.cell("few_vehicles", all))
            .text(download_end_words(s.early_end))
            .end_row();
    }
}

void figures_sheet(XlsxSheet& sheet, const SiteHistory& h) {
    sheet.heading({"Batch",
                   "Direction",
                   "Vehicles",
                   "Measured",
                   "Average daily traffic",
                   "Mean speed",
                   "p50",
                   "p85",
                   "Unit",
                   "Over the limit",
                   "Over the limit (%)",
                   "Compliance",
                   "Compliance (%)",
                   "Few vehicles",
                   "Free-flowing",
                   "Free-flowing mean speed",
                   "Free-flowing p50",
                   "Free-flowing p85",
                   "Free-flowing over the limit",
                   "Free-flowing over the limit (%)"});
    // One row for each group of each survey. The group's index in s.figures.groups is also its
    // index in the figure table.
    for (const HistorySurvey& s : h.surveys) {
        const FigureTable figures = kept_figure_table(s.figures);
        for (std::size_t g = 0; g < s.figures.groups.size(); ++g) {
            sheet.text(s.figures.batch).text(s.figures.groups[g].direction);
            for (const char* key :
                 {"vehicles", "measured", "average_daily_traffic", "mean", "p50", "p85"})
                put_figure(sheet, figures.cell(key, g));
            sheet.text(s.figures.unit);
            for (const char* key : {"over_limit", "compliance"}) {
                const FigureCell share = figures.cell(key, g);
                // One figure fills two columns: put_figure writes the count and passes on the
                // sheet, then put_share writes the percentage beside it.
                put_share(put_figure(sheet, share), share);
            }
            put_figure(sheet, figures.cell("few_vehicles", g));
            for (const char* key : {"free_flowing.vehicles", "free_flowing.mean",
                                    "free_flowing.p50", "free_flowing.p85"})
                put_figure(sheet, figures.cell(key, g));
            const FigureCell free_over = figures.cell("free_flowing.over_limit", g);
            put_share(put_figure(sheet, free_over), free_over).end_row();
        }
    }
}

// "Over 35 mph (%)": a share over one posted limit in one unit, a series of its own.
std::string limit_heading(const std::pair<std::int32_t, std::string>& limit) {
    // The text has to end in " (%)", because add_charts cuts its last four characters off to name
    // the series.
    return "Over " + std::to_string(limit.first) + " " + unit_words(limit.second) + " (%)";
}

// The series of the charts, each unit's speeds and each limit's shares in columns of their own
// so that no series mixes km/h with mph or one limit with another: batch, vehicles, average
// daily traffic, the share over each posted limit, then p85 and the mean of each unit.
void chart_data_sheet(XlsxSheet& sheet, const SiteHistory& h,
                      const std::vector<std::string>& units) {
    // The order of limits and units fixes the columns. add_charts works out its column numbers
    // from the same two lists, so a column added or moved here has to be moved there too.
    const std::vector<std::pair<std::int32_t, std::string>> limits = h.limits();
    std::vector<std::string> headings{"Batch", "Vehicles", "Average daily traffic"};
    for (const auto& limit : limits) headings.push_back(limit_heading(limit));
    for (const std::string& unit : units) {
        headings.push_back("p85 (" + unit_words(unit) + ")");
        headings.push_back("Mean speed (" + unit_words(unit) + ")");
    }
    sheet.heading(headings);
    for (const HistorySurvey& s : h.surveys) {
        const FigureTable figures = kept_figure_table(s.figures);
        const auto all = static_cast<std::size_t>(ReportDirection::All);
        sheet.text(s.figures.batch);
        put_figure(sheet, figures.cell("vehicles", all));
        sheet.number(s.figures.average_daily_traffic, CellFormat::Whole);
        for (const auto& [limit, unit] : limits) {
            // A survey without a posted limit matches no column, since an empty optional equals no
            // number. The unit is compared as well: 50 km/h and 50 mph are different limits.
            const bool over_it = s.figures.posted_limit == limit && s.figures.unit == unit;
            // A survey has its share in the one column of its own limit; the other limit columns
            // get a default cell to keep the row in step.
            put_share(sheet, over_it ? figures.cell("over_limit", all) : FigureCell());
        }
        for (const std::string& unit : units) {
            const bool in_unit = s.figures.unit == unit;
            put_figure(sheet, in_unit ? figures.cell("p85", all) : FigureCell());
            put_figure(sheet, in_unit ? figures.cell("mean", all) : FigureCell());
        }
        sheet.end_row();
    }
}

void add_charts(XlsxBook& book, XlsxSheet& charts, const XlsxSheet& data, const SiteHistory& h,
                const std::vector<std::string>& units) {
    // Rows count from 0 and the headings take row 0, so two surveys fill rows 1 and 2 and last is
    // 2. The heading must already be written, as the subtraction is unsigned. A last of 0 means
    // there is no survey to draw.
    const std::uint32_t last = data.row() - 1;
    if (last == 0) return;
    const std::vector<std::pair<std::int32_t, std::string>> limits = h.limits();
    // Columns 0 to 2 are batch, vehicles and average daily traffic, then comes one for each limit,
    // then p85 and mean for each unit. With two limits the speeds start at column 5, and the
    // second unit has its p85 in 7 and its mean in 8.
    const auto speeds_from = static_cast<std::uint16_t>(3 + limits.size());
    std::vector<ChartSeries> speeds;
    std::vector<std::string> names;
    for (std::size_t u = 0; u < units.size(); ++u) {
        const auto column = static_cast<std::uint16_t>(speeds_from + 2 * u);
        const std::string unit = " (" + unit_words(units[u]) + ")";
        speeds.push_back({"p85" + unit, &data, 1, last, 0, column});
        speeds.push_back(
            {"Mean speed" + unit, &data, 1, last, 0, static_cast<std::uint16_t>(column + 1)});
        names.push_back(unit_words(units[u]));
    }
    std::string unit_title;
    // Joins the units for the axis title, with a comma before each but the first.
    for (std::size_t i = 0; i < names.size(); ++i) unit_title += (i ? ", " : "") + names[i];
    book.add_chart(charts, 1, 1,
                   {ChartKind::Lines, "p85 and mean speed by survey", "Survey (batch)",
                    "Speed, each survey in its own unit (" + unit_title + ")", speeds});
    std::vector<ChartSeries> shares;
    for (std::size_t l = 0; l < limits.size(); ++l) {
        std::string name = limit_heading(limits[l]);
        name.resize(name.size() - 4);  // without " (%)", which the axis says
        shares.push_back({name, &data, 1, last, 0, static_cast<std::uint16_t>(3 + l)});
    }
    book.add_chart(charts, 23, 1,
                   {ChartKind::Lines, "Share over the posted limit by survey", "Survey (batch)",
                    "Vehicles over the limit (%)", shares});
    book.add_chart(charts, 45, 1,
                   {ChartKind::Columns,
                    "Average daily traffic by survey",
                    "Survey (batch)",
                    "Vehicles a complete day",
                    {{"Average daily traffic", &data, 1, last, 0, 2}}});
}

}  // namespace

Result<Done, QString> write_history_workbook(const SiteHistory& history, const QString& path) {
    const std::vector<std::string> units = history.units();
    XlsxBook book;
    site_sheet(book.add_sheet("Site"), history);
    surveys_sheet(book.add_sheet("Surveys"), history);
    figures_sheet(book.add_sheet("Figures"), history);
    // The charts' sheet is added before its data to come ahead of it in the book, but it is filled
    // last. The references to both sheets are therefore still in use after "Notes" has been added.
    XlsxSheet& charts = book.add_sheet("Charts");
    XlsxSheet& data = book.add_sheet("Chart data");
    chart_data_sheet(data, history, units);
    XlsxSheet& notes = book.add_sheet("Notes");
    notes.heading({"Note"});
    for (const std::string& note : history_notes(history)) notes.text(note).end_row();
    add_charts(book, charts, data, history, units);
    return book.save(path);
}

}  // namespace quarvo
