/*
 * Carries the study period between a request, the form and the links of a page, as five texts.
 * period_texts_of takes them from the request, period_form shows them again and period_query puts
 * them into links. The five field names are spelled out in each of the three and must stay the
 * same, or a period would be lost on the next click.
 */
#include "web/period_form.h"

#include "text/latin1_text.h"
#include "web/form_fields.h"

namespace quarvo::web {

PeriodTexts period_texts_of(const WebRequest& request) {
    auto text = [&](const char* name) {
        return to_latin1(request.field(QLatin1String(name)).trimmed());
    };
    // Filled by position, so the order must follow the members of PeriodTexts.
    return PeriodTexts{text("from"), text("to"), text("hours"), text("days"), text("free_flow")};
}

Result<StudyPeriod, std::string> period_of(const WebRequest& request) {
    return read_study_period(period_texts_of(request));
}

// Shows the texts as given, not the period read from them, so a refused entry stays there to be
// corrected. A browser replaces the action's query when it sends a GET form, so other values must
// be written as fields by `leading`.
void period_form(Html& html, const std::string& action, const PeriodTexts& texts,
                 const std::function<void(Html&)>& leading, const char* button) {
    html.open("form",
              {{"class", "inline"}, {"method", "get"}, {"action", action}, {"id", "period-form"}});
    // An empty std::function, the default, would throw if called.
    if (leading) leading(html);
    struct Field {
        const char* name;
        const char* label;
        const char* example;
        const std::string& value;
    };
    const Field fields[] = {
        {"from", "From", "2001-06-11 07:00", texts.from},
        {"to", "To (not included)", "2001-06-16", texts.to},
        {"hours", "Hours", "07:00-09:00,14:30-16:00", texts.hours},
        {"days", "Days", "weekdays, weekends, mon,sat", texts.days},
        {"free_flow", "Free-flowing from (s)", "4", texts.free_flow},
    };
    for (const Field& f : fields) {
        html.open("label").text(f.label);
        html.empty("input", {{"type", "text"},
                             {"name", f.name},
                             {"id", std::string("period-") + f.name},
                             {"value", f.value},
                             {"placeholder", f.example}});
        html.close("label");
    }
    html.element("button", button, {{"type", "submit"}});
    html.close("form");
}

// Each field given starts with "&": days "mon" and free_flow "4" make "&days=mon&free_flow=4", and
// no fields make an empty text. The result suits a link that already has a query; for the first
// place the leading "&" must be replaced.
std::string period_query(const PeriodTexts& texts) {
    std::string out;
    const std::pair<const char*, const std::string*> fields[] = {{"from", &texts.from},
                                                                 {"to", &texts.to},
                                                                 {"hours", &texts.hours},
                                                                 {"days", &texts.days},
                                                                 {"free_flow", &texts.free_flow}};
    for (const auto& [name, value] : fields)
        if (!value->empty())
            out += std::string("&") + name + "=" + link_escaped_latin1(*value).toStdString();
    return out;
}

}  // namespace quarvo::web
