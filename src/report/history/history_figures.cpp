/*
 * Turns a history into the texts its outputs show: title, subtitle, survey rows, group rows and
 * notes. kept_figure_table is the centre: it makes one row for each figure with a cell for each
 * group, and the group headings and group rows are both derived from it, so they stay in step. The
 * notes are built separately, each added only where its condition holds, apart from the one on
 * free-flowing vehicles. Nothing here changes the history, and absent values become empty texts or
 * empty cells.
 */
#include "report/history/history_figures.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "database/survey_dumps.h"
#include "dump/values.h"
#include "report/survey/download_and_corrections.h"
#include "report/survey/report_figures.h"

namespace quarvo {
namespace {

std::string optional_day(const std::optional<Date>& day) {
    return day ? date_text(*day) : std::string();
}

// The last of the figures in the survey's speed unit, which the unit follows in the tables.
constexpr std::string_view speeds_end = "p85";

// A row of the kept groups' figures, a cell each.
template <class Cell>
FigureRow kept_row(FigureKind kind, const char* key, const char* label,
                   const std::vector<KeptGroup>& groups, Cell cell) {
    // The cells follow the order of the groups, one for each, which is what lets callers use a
    // group's index as the cell's index.
    FigureRow row;
    row.kind = kind;
    row.key = key;
    row.label = label;
    for (const KeptGroup& group : groups) row.cells.push_back(cell(group));
    return row;
}

// Joins items as in a sentence: one item stands alone, two give "25 and 30", three give "25, 30
// and 35". An empty list gives an empty text.
std::string listed(const std::vector<std::string>& items) {
    std::string words;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) words += i + 1 == items.size() ? " and " : ", ";
        words += items[i];
    }
    return words;
}

std::string batches_of(const std::vector<const HistorySurvey*>& surveys) {
    std::vector<std::string> batches;
    batches.reserve(surveys.size());
    for (const HistorySurvey* survey : surveys) batches.push_back(survey->figures.batch);
    // An empty list would leave "batches " with nothing after it, so the callers check for that
    // first.
    return (batches.size() == 1 ? "batch " : "batches ") + listed(batches);
}

// The words at the start of a sentence.
std::string capitalised(std::string words) {
    // Only the ASCII letters a to z are changed, by the fixed distance of 0x20 to their capitals:
    // 'b' (0x62) becomes 'B' (0x42). Accented Latin-1 letters and digits stay as they are.
    if (!words.empty() && words[0] >= 'a' && words[0] <= 'z')
        words[0] = static_cast<char>(words[0] - 0x20);
    return words;
}

template <class Pick>
std::vector<const HistorySurvey*> surveys_where(const SiteHistory& history, Pick pick) {
    // The pointers lead into history.surveys, so they hold only as long as the history lives and
    // its surveys are not moved.
    std::vector<const HistorySurvey*> found;
    for (const HistorySurvey& survey : history.surveys)
        if (pick(survey)) found.push_back(&survey);
    return found;
}

void chosen_note(const SiteHistory& history, std::vector<std::string>& notes) {
    if (!history.of_chosen_surveys()) return;
    // Locations are compared by site_key, and insert reports true only for a key not yet seen.
    // Each place is therefore listed once, in the wording of its first survey, and two surveys
    // with the same key count as 1 location.
    std::set<std::string> sites;
    std::vector<std::string> places;
    for (const HistorySurvey& survey : history.surveys)
        if (sites.insert(site_key(survey.location)).second)
            places.push_back("\"" + site_words(survey.location) + "\"");
    notes.push_back(
        "The surveys are those chosen, whatever their locations: " + std::to_string(places.size()) +
        (places.size() == 1 ? " location, " : " locations, ") + listed(places) + ".");
}

void unit_and_limit_notes(const SiteHistory& history, std::vector<std::string>& notes) {
    // A single unit needs no note. With two the sentence ends after "an axis of its own"; with
    // three or more it goes on to say that only the first two are drawn.
    const std::vector<std::string> units = history.units();
    if (units.size() > 1) {
        std::vector<std::string> words;
        words.reserve(units.size());
        for (const std::string& unit : units) words.push_back(unit_words(unit));
        notes.push_back("The surveys' speeds are in " + listed(words) +
                        ": each survey keeps its own unit, and the speed chart gives each unit "
                        "an axis of its own" +
                        (units.size() > 2 ? " for the first two; the others are not drawn." : "."));
    }
    // The set drops duplicates and sorts, so limits of 30, 25 and 30 read "25 and 30". Surveys
    // without a posted limit don't count as differing.
    std::set<std::int32_t> limits;
    for (const HistorySurvey& survey : history.surveys)
        if (survey.figures.posted_limit) limits.insert(*survey.figures.posted_limit);
    if (limits.size() > 1) {
        std::vector<std::string> words;
        words.reserve(limits.size());
        for (std::int32_t limit : limits) words.push_back(std::to_string(limit));
        notes.push_back("The posted limits differ (" + listed(words) +
                        "): each share over the limit is taken against its own survey's limit.");
    }
}

// The free-flowing vehicles' figures, none for a group without headways.
void free_flowing_rows(FigureTable& table, const std::vector<KeptGroup>& groups) {
    // These rows go through the same optional-to-cell step as the others, so a group without the
    // figure still has a cell and the columns stay aligned.
    table.rows.push_back(
        kept_row(FigureKind::Count, "free_flowing.vehicles", "Free-flowing", groups,
                 [](const KeptGroup& g) { return cell_of(g.free_flowing, FigureCell::count); }));
    table.rows.push_back(kept_row(
        FigureKind::Decimal, "free_flowing.mean", "Free-flowing mean", groups,
        [](const KeptGroup& g) { return cell_of(g.free_flowing_mean, FigureCell::decimal); }));
    table.rows.push_back(kept_row(
        FigureKind::Speed, "free_flowing.p50", "Free-flowing p50", groups,
        [](const KeptGroup& g) { return cell_of(g.free_flowing_p50, FigureCell::speed); }));
    table.rows.push_back(kept_row(
        FigureKind::Speed, "free_flowing.p85", "Free-flowing p85", groups,
        [](const KeptGroup& g) { return cell_of(g.free_flowing_p85, FigureCell::speed); }));
    table.rows.push_back(
        kept_row(FigureKind::Share, "free_flowing.over_limit", "Free-flowing over the limit",
                 groups, [](const KeptGroup& g) {
                     // The count and its percentage are shown together, so if either is absent the
                     // cell is empty instead of half filled.
                     if (!g.free_flowing_over_limit || !g.free_flowing_over_limit_percent)
                         return FigureCell();
                     return FigureCell::share(
                         {*g.free_flowing_over_limit, *g.free_flowing_over_limit_percent});
                 }));
}

}  // namespace

std::string unit_words(const std::string& unit) {
    // An empty unit must still be named, or a list of units in the notes would have a gap in it.
    return unit.empty() ? std::string("unit unknown") : unit;
}

std::string history_title(const SiteHistory& history) {
    // This counts the surveys that were chosen, while the subtitle counts those the history holds.
    if (history.of_chosen_surveys())
        return "History of " + std::to_string(history.chosen.size()) + " chosen " +
               (history.chosen.size() == 1 ? "survey" : "surveys");
    return "Site history: " + history.site;
}

std::string history_subtitle(const SiteHistory& history) {
    // The earliest first day and the latest last day are sought separately, so they may come from
    // different surveys and the order of the surveys doesn't matter. Days are compared through
    // day_number. Surveys without days are passed over.
    std::optional<Date> first;
    std::optional<Date> last;
    for (const HistorySurvey& survey : history.surveys) {
        const KeptFigures& f = survey.figures;
        if (f.first_day && (!first || day_number(*f.first_day) < day_number(*first)))
            first = f.first_day;
        if (f.last_day && (!last || day_number(*f.last_day) > day_number(*last))) last = f.last_day;
    }
    const std::size_t count = history.surveys.size();
    std::string words = std::to_string(count) + (count == 1 ? " survey" : " surveys");
    // Without both ends there is no span to give, and the subtitle stops at the count.
    if (first && last) words += " from " + date_text(*first) + " to " + date_text(*last);
    return words;
}

std::string history_period_heading(const SiteHistory& history) {
    if (!history.period.restricted()) return {};
    return "Study period: " + period_words(history.period);
}

// The ten headings are matched by position with the cells in history_survey_rows, so the two must
// be changed together.
HistoryRow history_survey_headings() {
    return {"Batch",
            "Location",
            "First day",
            "Last day",
            "Days",
            "Vehicles",
            "Average daily traffic",
            "Posted limit",
            "Unit",
            "Download"};
}

std::vector<HistoryRow> history_survey_rows(const SiteHistory& history) {
    std::vector<HistoryRow> rows;
    for (const HistorySurvey& survey : history.surveys) {
        const KeptFigures& f = survey.figures;
        // Days, traffic and posted limit are left blank when they are not known, so that a missing
        // value doesn't look like a zero. The days depend on the first day being there, not on
        // calendar_days itself.
        rows.push_back({f.batch, survey.location, optional_day(f.first_day),
                        optional_day(f.last_day),
                        f.first_day ? number_text(static_cast<double>(f.calendar_days)) : "",
                        number_text(static_cast<double>(survey.vehicles())),
                        f.average_daily_traffic ? whole_vehicles(*f.average_daily_traffic) : "",
                        f.posted_limit ? number_text(*f.posted_limit) : "", f.unit,
                        download_end_words(survey.early_end)});
    }
    return rows;
}

HistoryRow history_group_headings() {
    HistoryRow headings{"Batch", "First day"};
    // A table made from empty figures has all its rows and labels but no cells, which is enough
    // for the headings. A row added to kept_figure_table thus gets its heading without a change
    // here.
    for (const FigureRow& row : kept_figure_table({}).rows) {
        headings.push_back(row.label);
        // The unit column is slipped in after p85, the last of the speeds it applies to.
        // history_group_rows makes the same test, and without it there the later cells would stand
        // under the wrong headings.
        if (row.key == speeds_end) headings.emplace_back("Unit");
    }
    return headings;
}

// The order in which rows are added is the order of the columns in the group tables. The keys are
// what the CSV looks cells up by, so a renamed key must be renamed there too.
FigureTable kept_figure_table(const KeptFigures& figures) {
    const std::vector<KeptGroup>& groups = figures.groups;
    FigureTable table;
    table.rows.push_back(
        kept_row(FigureKind::Count, "vehicles", "Vehicles", groups,
                 [](const KeptGroup& g) { return FigureCell::count(g.vehicles); }));
    table.rows.push_back(
        kept_row(FigureKind::Count, "measured", "Measured", groups,
                 [](const KeptGroup& g) { return FigureCell::count(g.measured); }));
    table.rows.push_back(kept_row(
        FigureKind::Traffic, "average_daily_traffic", "Average daily traffic", groups,
        [](const KeptGroup& g) { return cell_of(g.average_daily_traffic, FigureCell::traffic); }));
    table.rows.push_back(
        kept_row(FigureKind::Decimal, "mean", "Mean", groups,
                 [](const KeptGroup& g) { return cell_of(g.mean, FigureCell::decimal); }));
    table.rows.push_back(kept_row(FigureKind::Speed, "p50", "p50", groups, [](const KeptGroup& g) {
        return cell_of(g.p50, FigureCell::speed);
    }));
    table.rows.push_back(kept_row(FigureKind::Speed, "p85", "p85", groups, [](const KeptGroup& g) {
        return cell_of(g.p85, FigureCell::speed);
    }));
    // Kept as the report gives it: none where it gives none.
    table.rows.push_back(
        kept_row(FigureKind::Share, "over_limit", "Over the limit", groups, [](const KeptGroup& g) {
            if (!g.over_limit || !g.over_limit_percent) return FigureCell();
            return FigureCell::share({*g.over_limit, *g.over_limit_percent});
        }));
    table.rows.push_back(
        kept_row(FigureKind::Share, "compliance", "Compliance", groups, [](const KeptGroup& g) {
            // No measured vehicles means no percentage, and the test also keeps the division from
            // being by zero. With 200 measured and 30 over the limit, 170 are within it, a share
            // of 85%. The count is unsigned, so it relies on over_limit being no greater than
            // measured.
            if (!g.over_limit || g.measured == 0) return FigureCell();
            const std::size_t within = g.measured - *g.over_limit;
            return FigureCell::share(
                {within, 100.0 * static_cast<double>(within) / static_cast<double>(g.measured)});
        }));
    // The mark is set for each group by its own measured count, so a direction can be marked where
    // all vehicles together are not. A count equal to few_vehicles_below is not marked.
    table.rows.push_back(kept_row(
        FigureKind::Mark, "few_vehicles", "Few vehicles", groups,
        [](const KeptGroup& g) { return FigureCell::mark(g.measured < few_vehicles_below); }));
    free_flowing_rows(table, groups);
    return table;
}

std::vector<HistoryRow> history_group_rows(const SiteHistory& history, ReportDirection direction) {
    // The direction's number is used directly as an index, so the values of ReportDirection must
    // follow the order in which the groups are kept, all vehicles first.
    const auto g = static_cast<std::size_t>(direction);
    std::vector<HistoryRow> rows;
    for (const HistorySurvey& survey : history.surveys) {
        const FigureTable figures = kept_figure_table(survey.figures);
        HistoryRow row{survey.figures.batch, optional_day(survey.figures.first_day)};
        for (const FigureRow& figure : figures.rows) {
            // A survey that kept fewer groups gets empty cells here, so its row still has the full
            // length and lines up with the headings.
            row.push_back(
                figure_text(g < figure.cells.size() ? figure.cells[g] : FigureCell()).joined());
            if (figure.key == speeds_end) row.push_back(survey.figures.unit);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The notes come out in the order they are added here. A survey can be named in several of them,
// since each condition is tested on its own.
std::vector<std::string> history_notes(const SiteHistory& history) {
    std::vector<std::string> notes;
    chosen_note(history, notes);
    // The restricted period is tested first, so the other two cases speak of whole surveys. They
    // differ in whether the kept figures are shown as they are or are worked out again for another
    // headway.
    if (history.period.restricted())
        notes.push_back(
            "Every figure is worked out from the surveys' vehicle records over the "
            "study period: " +
            period_words(history.period) + ".");
    else if (history.period.as_kept())
        notes.emplace_back(
            "The figures are those of each survey's report, kept with the survey "
            "when it was stored or last changed.");
    else
        notes.push_back(
            "Every figure is worked out from the surveys' vehicle records, for free-flowing "
            "vehicles of a headway of at least " +
            std::to_string(history.period.free_flow_at_least) + " s.");
    // Added for every history, because the tables have free-flowing columns whatever the period,
    // and their meaning depends on the headway chosen.
    notes.push_back(
        "Free-flowing vehicles have a headway (the whole seconds since the vehicle before them in "
        "the same direction) of at least " +
        std::to_string(history.period.free_flow_at_least) +
        " s (--free-flow); their p85 is the operating speed. Vehicles of unknown direction have "
        "no headway; all vehicles count both directions' own.");
    unit_and_limit_notes(history, notes);
    // early_end is read only after ended_early has said there is one.
    for (const HistorySurvey& survey : history.surveys)
        if (survey.ended_early())
            notes.push_back(early_end_note(survey.figures.batch, *survey.early_end));
    // Only the group of all vehicles is looked at, so a single direction with few vehicles brings
    // no note and shows just in its own mark.
    const auto few = surveys_where(history, [](const HistorySurvey& s) {
        return s.group(ReportDirection::All).measured < few_vehicles_below;
    });
    if (!few.empty())
        notes.push_back("Few vehicles: " + batches_of(few) + " " +
                        (few.size() == 1 ? "has" : "have") + " fewer than " +
                        std::to_string(few_vehicles_below) +
                        " vehicles with a measured speed, so " +
                        (few.size() == 1 ? "its" : "their") + " percentiles are not reliable.");
    // A survey with no first day is left out: it has no days at all, so the sentence about lacking
    // a full day would not explain its case.
    const auto no_day = surveys_where(history, [](const HistorySurvey& s) {
        return s.figures.first_day && !s.figures.average_daily_traffic;
    });
    if (!no_day.empty())
        notes.push_back(
            capitalised(batches_of(no_day)) + (no_day.size() == 1 ? " covers" : " cover") +
            " no day from 12:00 AM to midnight, so " +
            (no_day.size() == 1 ? "it has" : "they have") + " no average daily traffic.");
    // The charts place a survey in time, so one without a start has nowhere to stand. The sentence
    // opens with the batches, hence the capital: "Batch" for one survey, "Batches" for more.
    const auto unplaced = surveys_where(history, [](const HistorySurvey& s) { return !s.start; });
    if (!unplaced.empty())
        notes.push_back(capitalised(batches_of(unplaced)) +
                        (unplaced.size() == 1 ? " has" : " have") +
                        " no vehicle with a clock time, so the charts leave " +
                        (unplaced.size() == 1 ? "it" : "them") + " out.");
    return notes;
}

}  // namespace quarvo
