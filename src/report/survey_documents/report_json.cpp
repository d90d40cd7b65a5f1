/*
 * Builds the whole survey report as one JSON text, without touching a file or the database.
 * report_json puts the sections in a fixed order; each helper returns finished JSON for its part,
 * which the enclosing Object takes in with raw, unquoted. The quarter hours and speed classes skip
 * Object and append to a string directly, so their punctuation and number formats are kept by
 * hand. Averages, peaks and limits that do not exist are written as null. Scripts read the result,
 * so key names and formats are part of what has to stay stable.
 */
#include "report/survey_documents/report_json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "dump/text_escapes.h"
#include "dump/values.h"
#include "report/rendering/figure_json.h"
#include "report/rendering/json_writer.h"
#include "report/survey/download_and_corrections.h"
#include "report/survey/quarter_hours.h"
#include "report/survey/report_figures.h"
#include "report/survey/speed_classes.h"
#include "report/survey/survey_figure_table.h"

namespace quarvo {
namespace {

using json::array;
using json::Object;

// These keys name the directions throughout the document, and they are the same words the figures'
// CSV has in its Direction column.
std::string_view group_key(ReportDirection d) {
    return d == ReportDirection::All ? std::string_view("all") : direction_sign(d);
}

// The key is written in either case, with null for a missing value, and the same object is
// returned so that calls can be chained.
Object& optional_decimal(Object& o, std::string_view key, const std::optional<double>& value) {
    return value ? o.decimal(key, *value) : o.null(key);
}

// As optional_decimal, for values that go through number instead, such as a record's offset.
Object& optional_number(Object& o, std::string_view key, const std::optional<double>& value) {
    return value ? o.number(key, *value) : o.null(key);
}

// The group is a column of the hour's figure table, given as the value of ReportDirection. The
// few_vehicles flag comes from the caller, as the table does not carry it.
std::string hour_speeds_json(const FigureTable& hour, std::size_t group, bool few) {
    Object o;
    put_figures(o, hour, group);
    return o.boolean("few_vehicles", few).str();
}

// The first edition's date stays two-digit here, as scripts read it.
std::string hour_json(const SurveyReport& report, const ClockHour& hour) {
    Object o;
    o.text("date", format_short_date(hour.date))
        .text("hour", clock_text(hour.hour, 0))
        .text("iso", iso_moment_text({hour.date, hour.hour, 0}));
    // The table covers all directions, so it is built once for the hour and read once for each of
    // them.
    const FigureTable figures = hour_figure_table(report, hour);
    Object speeds;
    for (ReportDirection d : report_directions) {
        const auto g = static_cast<std::size_t>(d);
        // Each direction's key is used twice: in the hour itself for the number of vehicles, and
        // inside "speeds" for the object with its speed figures.
        o.count(group_key(d), hour.vehicles[g]);
        speeds.raw(group_key(d), hour_speeds_json(figures, g, hour.speeds[g].few_vehicles()));
    }
    return o.raw("speeds", speeds.str()).boolean("partial", hour.partial).str();
}

// A gap where it stands among the entries of `hours` or `days`, `before` the entry after it; a
// gap of hours stands among the hours alone, with the clock times it runs from and to.
std::vector<std::string> gaps_json(const std::vector<VehicleGap>& gaps,
                                   std::size_t VehicleGap::*place) {
    // The member pointer does two jobs: it says which list the gaps are for, and below it reads
    // the index in that list. Asked for days, the function leaves out gaps of hours, since such a
    // gap falls within the days and has no place between two of them.
    const bool days = place == &VehicleGap::day;
    std::vector<std::string> entries;
    for (const VehicleGap& gap : gaps) {
        if (days && !gap.whole_days) continue;
        // The first vehicle record after the gap, with its place and offsets, so that a reader can
        // find it among the stored records. An offset that is missing is written as null.
        Object next;
        next.count("place", gap.next.place);
        optional_number(next, "offset", gap.next.offset);
        optional_number(next, "previous_offset", gap.next.previous_offset);
        next.text("date", date_text(gap.next.at.date))
            .text("time", clock_text(gap.next.at.hour, gap.next.at.minute))
            .text("iso", iso_moment_text(gap.next.at));
        Object entry;
        entry.text("from", date_text(gap.first));
        if (!gap.whole_days) entry.text("from_time", clock_text(gap.first_hour, 0));
        entry.text("to", date_text(gap.last));
        // The last hour belongs to the gap, so its end is given at minute 59: a gap with
        // first_hour 2 and last_hour 4 runs from 2:00 to 4:59. The clock times and "hours" are
        // written only for such gaps; a gap of whole days has no such keys.
        if (!gap.whole_days)
            entry.text("to_time", clock_text(gap.last_hour, 59))
                .number("hours", static_cast<double>(gap.hours));
        // Its first and last day (or hour) as an ISO 8601 interval.
        entry.text("iso", gap.whole_days ? iso_date_text(gap.first) + "/" + iso_date_text(gap.last)
                                         : iso_moment_text({gap.first, gap.first_hour, 0}) + "/" +
                                               iso_moment_text({gap.last, gap.last_hour, 59}));
        // The count of days is written for both sorts of gap, so a reader should tell them apart
        // by the presence of "hours" and not by "days".
        entries.push_back(entry.number("days", static_cast<double>(gap.days))
                              .count("before", gap.*place)
                              .raw("next_record", next.str())
                              .str());
    }
    return entries;
}

Object& hours_json(Object& o, std::string_view key,
                   const std::optional<std::array<double, 24>>& hours) {
    // No average gives null and not an array of zeros, which would read as a day without traffic.
    if (!hours) return o.null(key);
    std::vector<std::string> values;
    // one_decimal gives the digits as text, and they go into the array as they are, so they come
    // out as JSON numbers and not as strings.
    for (double vehicles : *hours) values.push_back(one_decimal(vehicles));
    return o.raw(key, array(values));
}

void week_parts_json(Object& o, const DailyVolume& daily) {
    optional_decimal(o, "average_weekday_traffic", daily.weekdays.average_daily_traffic);
    optional_decimal(o, "average_weekend_traffic", daily.weekend_days.average_daily_traffic);
    hours_json(o, "average_weekday", daily.weekdays.average_day);
    hours_json(o, "average_weekend_day", daily.weekend_days.average_day);
}

// The quarter hours and the speed classes are most of a long survey's JSON: they are written
// straight into one text, with the separators Object writes, rather than a text for each object.
void put_count(std::string& out, std::size_t value) {
    // The largest 64-bit count has 20 digits, so the buffer cannot run out and the error code of
    // to_chars needs no check. to_chars adds no terminating null, hence the append up to the
    // returned end.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

// A whole number of the survey's unit, as number_text writes it.
void put_whole(std::string& out, double value) {
    // Rounds to the nearest whole number, halves away from zero, so the function suits only class
    // bounds that are whole to begin with: 30.0 gives 30, but 32.5 would give 33.
    std::array<char, 24> digits{};
    const auto end =
        std::to_chars(digits.data(), digits.data() + digits.size(), std::llround(value)).ptr;
    out.append(digits.data(), end);
}

// A share already rounded to a tenth, as one_decimal writes it.
void put_tenths(std::string& out, double value) {
    // Rounding after the multiplication matters: if 62.3 times 10 comes out a hair under 623,
    // cutting it off would give 62.2. Here 623 splits into 62 and 3, and 100 gives 1000 and so
    // "100.0". The value must not be negative, as the result is cast to an unsigned type.
    const auto tenths = static_cast<std::size_t>(std::llround(value * 10));
    put_count(out, tenths / 10);
    out += '.';
    out += static_cast<char>('0' + tenths % 10);
}

// Each of the survey's quarter hours; those of a gap's days are not listed (hourly.gaps).
std::string quarter_hours_json(const SurveyReport& report) {
    // Dates, times and keys are appended without escaping, which holds only while they contain no
    // quotation mark or backslash. Any free text added here would have to go through json_string.
    std::string out = "[";
    for (const ClockHour& hour : report.hourly.hours) {
        const std::string date = date_text(hour.date);
        // Both ends are included. An hour whose first quarter is 1 and last is 3 gives three
        // entries and none for its quarter 0, so quarters outside the hour's range are absent and
        // not listed as zero.
        for (int q = hour.first_quarter; q <= hour.last_quarter; ++q) {
            // While the text is only the opening bracket its length is 1, which marks the first
            // entry; every later one gets the comma. An empty list stays "[]".
            out += out.size() == 1 ? "{\"date\": \"" : ", {\"date\": \"";
            out += date;
            out += "\", \"time\": \"";
            out += clock_text(hour.hour, q * quarter_minutes);
            out += "\", \"iso\": \"";
            out += iso_moment_text({hour.date, hour.hour, q * quarter_minutes});
            out += '"';
            for (ReportDirection d : report_directions) {
                out += ", \"";
                out += group_key(d);
                out += "\": ";
                // The quarter is the first index and the direction the second.
                put_count(out,
                          hour.quarters[static_cast<std::size_t>(q)][static_cast<std::size_t>(d)]);
            }
            out += '}';
        }
    }
    return out + "]";
}

std::string peak_hours_json(const SurveyReport& report) {
    Object halves;
    // The pairs hold pointers, so the two sets of peaks are read in place and not copied into the
    // list.
    for (const auto& [key, peaks] :
         {std::pair{"am", &report.peak_hours.am}, std::pair{"pm", &report.peak_hours.pm}}) {
        Object groups;
        for (ReportDirection d : report_directions) {
            const std::optional<PeakHour>& peak = (*peaks)[static_cast<std::size_t>(d)];
            // A half day can have a peak in one direction and none in another; the missing one is
            // written as null so that its key is still there.
            if (!peak) {
                groups.null(group_key(d));
                continue;
            }
            // The start carries a minute as well as an hour, so the peak hour need not begin on
            // the full hour. The factor is put in raw, which means peak_hour_factor_text has to
            // return something that is valid JSON by itself.
            groups.raw(group_key(d),
                       Object()
                           .text("date", date_text(peak->start.date))
                           .text("time", clock_text(peak->start.hour, peak->start.minute))
                           .count("vehicles", peak->vehicles)
                           .text("iso", iso_moment_text(peak->start))
                           .raw("peak_hour_factor", peak_hour_factor_text(peak->peak_hour_factor))
                           .boolean("few_vehicles", peak->few_vehicles())
                           .str());
        }
        halves.raw(key, groups.str());
    }
    return halves.str();
}

// Appends to the object that speed_classes_json has begun and not yet closed, hence the leading
// comma. The classes keep the order of the row, on which the running per cent depends.
void put_speed_classes(std::string& out, const SpeedClassRow& row) {
    out += ", \"classes\": [";
    for (std::size_t i = 0; i < row.classes.size(); ++i) {
        const SpeedClassCell& cell = row.classes[i];
        out += i == 0 ? "{\"above\": " : ", {\"above\": ";
        put_whole(out, cell.above);
        out += ", \"up_to\": ";
        // A class without an upper bound gets null, so a reader can tell it from one that ends at
        // a given speed.
        if (cell.up_to)
            put_whole(out, *cell.up_to);
        else
            out += "null";
        out += ", \"vehicles\": ";
        put_count(out, cell.vehicles);
        out += ", \"cumulative_percent\": ";
        put_tenths(out, cell.cumulative_percent);
        out += '}';
    }
    out += ']';
}

// The date and hour as hourly.hours gives them, the first edition's two-digit year included.
std::string speed_classes_json(const SurveyReport& report) {
    std::string out = "[";
    for (const SpeedClassRow& row : speed_class_rows(report)) {
        // The row refers to its hour by index in hourly.hours. An hour measured in several
        // directions has a row for each, and each repeats the date and hour, so every entry can be
        // read on its own.
        const ClockHour& hour = report.hourly.hours[row.hour];
        out += out.size() == 1 ? "{\"date\": \"" : ", {\"date\": \"";
        out += format_short_date(hour.date);
        out += "\", \"hour\": \"";
        out += clock_text(hour.hour, 0);
        out += "\", \"iso\": \"";
        out += iso_moment_text({hour.date, hour.hour, 0});
        out += "\", \"direction\": \"";
        out += group_key(row.direction);
        out += "\", \"total\": ";
        put_count(out, row.total);
        put_speed_classes(out, row);
        out += '}';
    }
    return out + "]";
}

// Combines the days with the averages over them. The average keys are written even when there is
// nothing to average, with null as their value.
std::string daily_json(const SurveyReport& report) {
    const DailyVolume& daily = report.daily;
    std::vector<std::string> days;
    for (const SurveyDay& day : daily.days) {
        Object o;
        o.text("date", date_text(day.date)).text("iso", iso_date_text(day.date));
        for (ReportDirection d : report_directions)
            o.count(group_key(d), day.vehicles[static_cast<std::size_t>(d)]);
        days.push_back(o.boolean("partial", day.partial).str());
    }
    Object o;
    o.raw("days", array(days));
    optional_decimal(o, "average_daily_traffic", daily.average_daily_traffic);
    if (daily.average_day) {
        std::vector<std::string> hours;
        for (double vehicles : *daily.average_day) hours.push_back(one_decimal(vehicles));
        o.raw("average_day", array(hours));
    } else {
        o.null("average_day");
    }
    week_parts_json(o, daily);
    // Only gaps of whole days are listed here; their "before" is an index into the "days" array
    // above.
    return o.count("complete_days", daily.complete_days)
        .number("calendar_days", static_cast<double>(daily.calendar_days))
        .raw("gaps", array(gaps_json(report.gaps, &VehicleGap::day)))
        .str();
}

}  // namespace

// For a caller that wants a single direction: it works out the survey's whole figure table for
// that one call. When several directions are needed, the overload below shares one table.
std::string group_json(const SurveyReport& report, ReportDirection direction) {
    return group_json(report, survey_figure_table(report), direction);
}

// The table has to come from the same report, because the few_vehicles flag is taken from the
// report and the figures from the table.
std::string group_json(const SurveyReport& report, const FigureTable& figures,
                       ReportDirection direction) {
    Object o;
    o.text("direction", group_key(direction));
    put_figures(o, figures, static_cast<std::size_t>(direction));
    return o.boolean("few_vehicles", few_vehicles(report.group(direction))).str();
}

// The object is written for a survey without a study period as well: the limits are then null,
// while the counts of vehicles are still given.
std::string period_json(const SurveyReport& report) {
    const StudyPeriod& period = report.period;
    const PeriodTexts texts = period_texts(period);
    Object o;
    // The conditional is used for its effect: either branch writes the key, and the resulting
    // reference is dropped.
    texts.from.empty() ? o.null("from") : o.text("from", texts.from);
    texts.to.empty() ? o.null("to") : o.text("to", texts.to);
    if (period.hours.empty()) {
        o.null("hours");
    } else {
        std::vector<std::string> windows;
        for (const ClockWindow& w : period.hours) windows.push_back(json_string(window_text(w)));
        o.raw("hours", array(windows));
    }
    if (!period.days) {
        o.null("days");
    } else {
        std::vector<std::string> days;
        // The flags and day_keys run in the same order: with flags 0 and 2 set, the array holds
        // day_keys[0] and day_keys[2]. A period without a choice of days has been written as null
        // above, which differs from an empty array.
        for (std::size_t d = 0; d < day_keys.size(); ++d)
            if ((*period.days)[d]) days.push_back(json_string(day_keys[d]));
        o.raw("days", array(days));
    }
    return o.count("vehicles_in_period", report.group(ReportDirection::All).vehicles)
        .count("vehicles_in_survey", report.survey_vehicles.in_survey)
        .count("without_clock_time", report.survey_vehicles.without_clock)
        .boolean("few_vehicles", few_vehicles(report.group(ReportDirection::All)))
        .str();
}

// The keys appear in the order of the calls below. Nested parts are finished with str() before raw
// takes them in, so a part has to be complete by then.
std::string report_json(const SurveyReport& report) {
    Object o;
    o.text("batch", report.batch);
    o.boolean("nothing_to_report", report.nothing_to_report());
    Object header;
    // A null field stays null and does not become an empty text, so the two can still be told
    // apart in the JSON.
    for (const StoredField& field : report.header)
        field.value ? header.text(field.name, *field.value) : header.null(field.name);
    o.raw("header", header.str());
    add_download_and_corrections_json(o, report);
    o.text("unit", report.unit);
    if (report.limit)
        o.number("posted_limit", *report.limit);
    else
        o.null("posted_limit");

    o.raw("period", period_json(report));

    // Worked out once and shared by all directions, where the two-argument group_json would build
    // it again for each.
    const FigureTable figures = survey_figure_table(report);
    std::vector<std::string> groups;
    groups.reserve(report_directions.size());
    for (ReportDirection d : report_directions) groups.push_back(group_json(report, figures, d));
    o.raw("groups", array(groups));
    o.count("other_direction", report.other_direction);

    std::vector<std::string> bins;
    for (const HistogramBin& bin : report.histogram) {
        Object b;
        b.number("above", bin.low);
        // An open-ended bin has no upper speed, so its high is not written.
        bin.open_ended ? b.null("up_to") : b.number("up_to", bin.high);
        bins.push_back(b.count("vehicles", bin.vehicles).str());
    }
    o.raw("histogram",
          Object().number("bin_width", histogram_bin_width).raw("bins", array(bins)).str());

    std::vector<std::string> hours;
    for (const ClockHour& hour : report.hourly.hours) hours.push_back(hour_json(report, hour));
    Object peaks;
    for (ReportDirection d : report_directions) {
        const auto& peak = report.hourly.peak[static_cast<std::size_t>(d)];
        // The peak is an index into the hours, and the whole entry of that hour is written again
        // here, so a reader has its figures without searching the list. A direction without a peak
        // gets null.
        peak ? peaks.raw(group_key(d), hour_json(report, report.hourly.hours[*peak]))
             : peaks.null(group_key(d));
    }
    // Gaps of hours and of whole days both appear here, and their "before" counts entries of this
    // "hours" array. The daily section lists the gaps again with indexes of its own.
    o.raw("hourly", Object()
                        .raw("hours", array(hours))
                        .raw("peak", peaks.str())
                        .count("without_clock_time", report.hourly.without_clock)
                        .raw("gaps", array(gaps_json(report.gaps, &VehicleGap::hour)))
                        .str());
    o.raw("daily", daily_json(report));
    o.raw("quarter_hours", quarter_hours_json(report));
    o.raw("peak_hours", peak_hours_json(report));
    o.raw("speed_classes_by_hour", speed_classes_json(report));

    // A survey stored without a summary gives null for the whole key, whereas a summary with
    // missing values gives an object with null fields.
    if (report.stored_summary) {
        Object stored;
        for (const StoredField& field : *report.stored_summary)
            field.value ? stored.text(field.name, *field.value) : stored.null(field.name);
        o.raw("stored_summary", stored.str());
    } else {
        o.null("stored_summary");
    }
    std::vector<std::string> notes;
    // array joins texts that are already JSON, so each note is quoted and escaped by json_string
    // first.
    for (const std::string& note : report_notes(report)) notes.push_back(json_string(note));
    o.raw("notes", array(notes));
    return o.str() + "\n";
}

}  // namespace quarvo
