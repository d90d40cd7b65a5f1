/*
 * Flattens a history into CSV records, one for each pair of survey and kept group. Most figures
 * come out of kept_figure_table by row key and group index and become text through figure_text, so
 * they agree with the other tables built from it. The order of calls on the file matters: open,
 * the heading record, the data records, then commit. A failure to open or to commit returns the
 * file's own words.
 */
#include "report/history/history_csv.h"

#include <array>
#include <cstdio>
#include <string>

#include "database/survey_dumps.h"
#include "dump/values.h"
#include "report/history/history_figures.h"
#include "report/rendering/csv_file.h"
#include "report/survey/report_figures.h"

namespace quarvo {
namespace {

// An absent day gives an empty cell. The buffer holds the ten characters of a four-digit year's
// date and the closing null: 9 June 2001 becomes 2001-06-09, zero-padded so that the dates also
// sort as text.
std::string iso_day(const std::optional<Date>& day) {
    if (!day) return {};
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", day->year, day->month, day->day);
    return text.data();
}

// An absent value stays an empty cell, so that it can't be read as a measured zero.
std::string optional_number(const std::optional<double>& value, bool one) {
    if (!value) return {};
    return one ? one_decimal(*value) : number_text(*value);
}

}  // namespace

Result<Done, QString> write_history_csv(const SiteHistory& history, const QString& path) {
    CsvFile file(path);
    if (!file.open()) return fail(file.failure());
    // Headings and records are matched by position alone, 28 cells in each, so a column added or
    // moved here must be added or moved at the same place in the record below.
    file.add({"Batch",
              "Location",
              "First day",
              "Last day",
              "Days",
              "Direction",
              "Vehicles",
              "Measured",
              "Mean speed",
              "p50",
              "p85",
              "Unit",
              "Over the limit",
              "Over the limit (%)",
              "Compliance",
              "Compliance (%)",
              "Posted limit",
              "Few vehicles",
              "Average daily traffic",
              "Free-flowing",
              "Free-flowing mean speed",
              "Free-flowing p50",
              "Free-flowing p85",
              "Free-flowing over the limit",
              "Free-flowing over the limit (%)",
              "Free-flowing from (s)",
              "Study period",
              "Download"});
    // Worked out once, since the period belongs to the history and is the same in each record. An
    // unrestricted period is spelled out instead of leaving the column blank.
    const std::string period = history.period.restricted() ? period_words(history.period)
                                                           : std::string("the whole survey");
    for (const HistorySurvey& survey : history.surveys) {
        const KeptFigures& f = survey.figures;
        const FigureTable figures = kept_figure_table(f);
        for (std::size_t g = 0; g < f.groups.size(); ++g) {
            // The key must be spelled exactly as in a row of kept_figure_table, and g picks the
            // group's cell within that row.
            auto value = [&](const char* key) {
                return CsvCell::number(figure_text(figures.cell(key, g)).value);
            };
            // These three figures carry a count and a percentage, so their texts are held and the
            // two parts go to separate columns.
            const FigureText over = figure_text(figures.cell("over_limit", g));
            const FigureText compliance = figure_text(figures.cell("compliance", g));
            const FigureText free_over = figure_text(figures.cell("free_flowing.over_limit", g));
            const std::string& direction = f.groups[g].direction;
            // The days are left blank when the survey has no first day. The average daily traffic
            // is read from the group itself and written to one decimal, where the survey table
            // shows whole vehicles.
            file.add(
                {f.batch, survey.location, iso_day(f.first_day), iso_day(f.last_day),
                 CsvCell::number(f.first_day ? number_text(static_cast<double>(f.calendar_days))
                                             : ""),
                 direction, value("vehicles"), value("measured"), value("mean"), value("p50"),
                 value("p85"), f.unit, CsvCell::number(over.value), CsvCell::number(over.share),
                 CsvCell::number(compliance.value), CsvCell::number(compliance.share),
                 CsvCell::number(f.posted_limit ? number_text(*f.posted_limit) : ""),
                 figure_text(figures.cell("few_vehicles", g)).value,
                 CsvCell::number(optional_number(f.groups[g].average_daily_traffic, true)),
                 value("free_flowing.vehicles"), value("free_flowing.mean"),
                 value("free_flowing.p50"), value("free_flowing.p85"),
                 CsvCell::number(free_over.value), CsvCell::number(free_over.share),
                 // The headway is chosen with the study period, so it stands beside it.
                 CsvCell::number(std::to_string(history.period.free_flow_at_least)), period,
                 download_end_words(survey.early_end)});
        }
    }
    // Nothing is checked between opening and this point, so a failure while the records are
    // written can reach the caller only through this result.
    if (!file.commit()) return fail(file.failure());
    return Done{};
}

}  // namespace quarvo
