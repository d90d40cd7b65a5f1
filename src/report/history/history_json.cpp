/*
 * Builds the history's JSON text from the inside out. period_json and survey_json each return a
 * finished object as text, and history_json embeds them with raw, because text is for plain
 * strings. An optional value that is absent is written as null under its key, so a reader can tell
 * "not known" from a missing key. The result ends with a newline.
 */
#include "report/history/history_json.h"

#include <optional>
#include <string_view>
#include <vector>

#include "report/history/history_figures.h"
#include "report/rendering/figure_json.h"
#include "report/rendering/json_writer.h"
#include "report/survey/download_and_corrections.h"
#include "report/survey/report_figures.h"

namespace quarvo {
namespace {

using json::array;
using json::Object;

std::string survey_json(const HistorySurvey& survey) {
    const KeptFigures& f = survey.figures;
    Object o;
    o.text("batch", f.batch).text("location", survey.location);
    f.first_day ? o.text("first_day", date_text(*f.first_day)) : o.null("first_day");
    f.last_day ? o.text("last_day", date_text(*f.last_day)) : o.null("last_day");
    // Its days as an ISO 8601 interval.
    f.first_day&& f.last_day
        ? o.text("iso", iso_date_text(*f.first_day) + "/" + iso_date_text(*f.last_day))
        : o.null("iso");
    o.number("days", static_cast<double>(f.calendar_days));
    o.count("vehicles", survey.vehicles());
    f.average_daily_traffic ? o.decimal("average_daily_traffic", *f.average_daily_traffic)
                            : o.null("average_daily_traffic");
    o.text("unit", f.unit);
    f.posted_limit ? o.number("posted_limit", *f.posted_limit) : o.null("posted_limit");
    o.raw("download", download_end_json(survey.early_end));
    add_direction_names_json(o, survey.direction_names);
    // One table serves the whole survey. Its index g is the place of the group in f.groups, so the
    // direction's name and the figures have to be taken with the same g.
    const FigureTable figures = kept_figure_table(f);
    std::vector<std::string> groups;
    for (std::size_t g = 0; g < f.groups.size(); ++g) {
        Object group;
        group.text("direction", f.groups[g].direction);
        put_figures(group, figures, g);
        groups.push_back(group.str());
    }
    return o.raw("groups", array(groups)).str();
}

std::string period_json(const StudyPeriod& period) {
    const PeriodTexts texts = period_texts(period);
    Object o;
    // An open end of the period arrives as empty text and is printed as null.
    texts.from.empty() ? o.null("from") : o.text("from", texts.from);
    texts.to.empty() ? o.null("to") : o.text("to", texts.to);
    std::vector<std::string> windows;
    for (const ClockWindow& w : period.hours) windows.push_back(json_string(window_text(w)));
    period.hours.empty() ? o.null("hours") : o.raw("hours", array(windows));
    std::vector<std::string> days;
    // Flag d of the period belongs to day_keys[d]: with only flags 0 and 2 set, the array holds
    // those two keys in that order.
    if (period.days)
        for (std::size_t d = 0; d < day_keys.size(); ++d)
            if ((*period.days)[d]) days.push_back(json_string(day_keys[d]));
    // No choice of days gives null, while a choice with no flag set gives an empty array.
    period.days ? o.raw("days", array(days)) : o.null("days");
    return o.number("free_flow_headway_at_least", period.free_flow_at_least).str();
}

}  // namespace

std::string history_json(const SiteHistory& history) {
    Object o;
    // Exactly one of "site" and "chosen" is filled: a history of chosen surveys has no single site
    // to name.
    history.of_chosen_surveys() ? o.null("site") : o.text("site", history.site);
    if (history.of_chosen_surveys()) {
        std::vector<std::string> chosen;
        for (const std::string& batch : history.chosen) chosen.push_back(json_string(batch));
        o.raw("chosen", array(chosen));
    } else {
        o.null("chosen");
    }
    o.raw("period", period_json(history.period));
    std::vector<std::string> surveys;
    for (const HistorySurvey& survey : history.surveys) surveys.push_back(survey_json(survey));
    return o.raw("surveys", array(surveys)).str() + "\n";
}

}  // namespace quarvo
