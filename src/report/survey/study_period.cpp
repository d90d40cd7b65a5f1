/*
 * Reads the options that limit a report to part of a survey, tests minutes against them, and
 * writes them back as option texts or as words. read_study_period passes each non-empty text to
 * its own reader and returns the first failure as a message for the user. Moments are minutes
 * counted from 01/01/1970, with the start included and the end left out. A window across midnight
 * belongs to the day it starts on, and contains, holds_every_minute, day_of and windows_of all
 * keep to that.
 */
#include "report/survey/study_period.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "dump/values.h"

namespace quarvo {
namespace {

// The value of exactly `count` digits from `at`. A text that is too short or holds a sign, a space
// or another character gives none, so callers need not check the characters first. A count of 0
// gives 0.
std::optional<int> digits_at(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "HH:MM" as a minute of the day; 24:00 only where `end_of_day` allows it.
std::optional<int> clock_minutes(std::string_view text, bool end_of_day) {
    // The exact length makes both digits compulsory: "7:30" is refused, while "07:30" gives 450.
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    const auto hour = digits_at(text, 0, 2);
    const auto minute = digits_at(text, 3, 2);
    if (!hour || !minute || *minute > 59) return std::nullopt;
    // 24:00 becomes minutes_a_day, one past the last minute, so a window can run to the end of its
    // day without being taken as one across midnight.
    if (*hour == 24 && *minute == 0 && end_of_day) return minutes_a_day;
    if (*hour > 23) return std::nullopt;
    return *hour * 60 + *minute;
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM".
std::optional<ClockMinute> moment_of(std::string_view text) {
    // The length is checked first, so the separators can be read by index below.
    if (text.size() != 10 && text.size() != 16) return std::nullopt;
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = digits_at(text, 0, 4);
    const auto month = digits_at(text, 5, 2);
    const auto day = digits_at(text, 8, 2);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
    const Date date{*year, *month, *day};
    // add_days turns a day that does not exist (02/30) into another one.
    if (add_days(date, 0) != date) return std::nullopt;
    int minute = 0;
    if (text.size() == 16) {
        if (text[10] != ' ') return std::nullopt;
        // 24:00 is refused here: that moment is written as 00:00 of the next day. A date without a
        // time means its first minute, so a date given to --to leaves that whole day out.
        const auto clock = clock_minutes(text.substr(11), false);
        if (!clock) return std::nullopt;
        minute = *clock;
    }
    return clock_minute_of(date, minute);
}

// The option and its value as a command line shows them, quoted when the value holds a space.
std::string option_text(std::string_view option, std::string_view value) {
    // An empty value is quoted too, so that a message shows "" instead of nothing.
    const bool quote = value.empty() || value.find(' ') != std::string_view::npos;
    return std::string(option) + " " + (quote ? "\"" : "") + std::string(value) +
           (quote ? "\"" : "");
}

Result<ClockMinute, std::string> read_moment(std::string_view option, std::string_view text) {
    if (const auto moment = moment_of(text)) return *moment;
    return fail(option_text(option, text) +
                " is not a date: give YYYY-MM-DD or \"YYYY-MM-DD HH:MM\".");
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// For 0 to 99 only; a larger value would give a character that is not a digit.
std::string two_digits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
}

// Years as --from and --to read them, with four digits: 0999, not 999.
std::string four_digits(int year) {
    return format_number(year, "0000");
}

// minutes_a_day comes out as 24:00, which read_period_hours accepts as a window's end, so
// window_text can be read back.
std::string hhmm(int minutes) {
    return two_digits(minutes / 60) + ":" + two_digits(minutes % 60);
}

// The inverse of a day count from 01/01/1970, day 0, the same count that weekday_of takes.
Date date_of_day(std::int64_t day) {
    return add_days(Date{1970, 1, 1}, static_cast<int32_t>(day));
}

// The day of a minute of the clock, and the minute within it.
std::pair<Date, int> split_minute(ClockMinute minute) {
    std::int64_t day = minute / minutes_a_day;
    // Division rounds towards zero, so minutes before 1970 need the day below. Minute -1 gives day
    // 0 at first, then day -1 with minute 1439, which is 23:59 on 12/31/1969.
    if (minute % minutes_a_day < 0) --day;
    return {date_of_day(day), static_cast<int>(minute - day * minutes_a_day)};
}

// Always written with its time, in the longer of the two forms that moment_of reads.
std::string iso_moment(ClockMinute minute) {
    const auto [date, in_day] = split_minute(minute);
    return four_digits(date.year) + "-" + two_digits(date.month) + "-" + two_digits(date.day) +
           " " + hhmm(in_day);
}

std::string people_moment(ClockMinute minute) {
    const auto [date, in_day] = split_minute(minute);
    return two_digits(date.month) + "/" + two_digits(date.day) + "/" + four_digits(date.year) +
           " " + format_time_ampm(hhmm(in_day));
}

std::string people_clock(int minutes) {
    // Only the end of the day is replaced by a word; minute 0 is formatted like the other times.
    return minutes == minutes_a_day ? std::string("midnight") : format_time_ampm(hhmm(minutes));
}

// Indexed from Monday like the result of weekday_of; day_names below keeps the same order.
constexpr std::array<bool, 7> weekdays = {true, true, true, true, true, false, false};
constexpr std::array<bool, 7> weekends = {false, false, false, false, false, true, true};
constexpr std::array<std::string_view, 7> day_names = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

}  // namespace

std::string window_text(const ClockWindow& window) {
    return hhmm(window.from) + "-" + hhmm(window.to);
}

int weekday_of(std::int64_t day) {
    // 01/01/1970, day 0, was a Thursday.
    return static_cast<int>(((day % 7) + 7 + 3) % 7);
}

bool StudyPeriod::contains(std::int64_t day, int minute_of_day) const {
    const ClockMinute at = day * minutes_a_day + minute_of_day;
    // The limits apply to the minute itself, even when its window started on the day before: a
    // window that --from cuts into counts from that moment on.
    if ((from && at < *from) || (to && at >= *to)) return false;
    std::int64_t starts_on = day;
    if (!hours.empty()) {
        // read_period_hours lets no two windows overlap, so the first one found is the only one
        // holding the minute.
        const auto window = std::find_if(hours.begin(), hours.end(), [&](const ClockWindow& w) {
            if (!w.across_midnight()) return minute_of_day >= w.from && minute_of_day < w.to;
            return minute_of_day >= w.from || minute_of_day < w.to;
        });
        if (window == hours.end()) return false;
        // In a window 22:00-06:00 the minute 02:00 on a Saturday belongs to Friday's window, so it
        // counts when Friday is chosen, whether or not Saturday is.
        if (window->across_midnight() && minute_of_day < window->to) starts_on = day - 1;
    }
    return !days || (*days)[static_cast<std::size_t>(weekday_of(starts_on))];
}

// Both first and last are included, so a last minute equal to the period's end already fails.
bool StudyPeriod::holds_every_minute(ClockMinute first, ClockMinute last) const {
    if (last < first || (from && first < *from) || (to && last >= *to)) return false;
    if (hours.empty() && !days) return true;
    // From window to window while each ends where another starts.
    for (ClockMinute at = first;;) {
        std::int64_t day = at / minutes_a_day;
        if (at % minutes_a_day < 0) --day;
        std::optional<ClockMinute> end;
        // The day before is looked at as well, because its window across midnight may reach into
        // this day.
        for (const std::int64_t starts_on : {day - 1, day})
            for (const MinuteSpan& w : windows_of(starts_on))
                if (w.from <= at && at < w.to) end = w.to;
        if (!end) return false;
        // A window's end is the first minute outside it, so the end must be past `last`. With
        // weekdays alone, Monday 00:00 to Friday 23:59 holds, but a last minute of Saturday 00:00
        // does not: no window starts there.
        if (*end > last) return true;
        // The end is later than `at`, so each round moves forward and the loop finishes.
        at = *end;
    }
}

// The day that a minute's vehicles count under: with a window 22:00-06:00, minute 120 gives the
// day before and minute 1320 the day itself. It looks only at the hours and does not test whether
// the period contains the minute.
std::int64_t StudyPeriod::day_of(std::int64_t day, int minute_of_day) const {
    for (const ClockWindow& w : hours)
        if (w.across_midnight() && minute_of_day < w.to) return day - 1;
    return day;
}

// The windows that start on `day`, none if its weekday is not chosen, or the whole day when no
// hours are set. The limits from and to are not applied, so a caller has to cut the spans itself.
std::vector<MinuteSpan> StudyPeriod::windows_of(std::int64_t day) const {
    if (days && !(*days)[static_cast<std::size_t>(weekday_of(day))]) return {};
    const ClockMinute midnight = day * minutes_a_day;
    if (hours.empty()) return {{midnight, midnight + minutes_a_day}};
    std::vector<MinuteSpan> spans;
    for (const ClockWindow& w : hours)
        spans.push_back(
            {midnight + w.from, midnight + w.to + (w.across_midnight() ? minutes_a_day : 0)});
    return spans;
}

Result<ClockMinute, std::string> read_period_from(std::string_view text) {
    return read_moment("--from", text);
}

Result<ClockMinute, std::string> read_period_to(std::string_view text) {
    return read_moment("--to", text);
}

Result<std::vector<ClockWindow>, std::string> read_period_hours(std::string_view text) {
    std::vector<ClockWindow> windows;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part = text.substr(
            start, comma == std::string_view::npos ? text.size() - start : comma - start);
        // A part without a dash is refused, and so is the empty part after a trailing comma.
        const std::size_t dash = part.find('-');
        const auto from = dash == std::string_view::npos
                              ? std::nullopt
                              : clock_minutes(part.substr(0, dash), false);
        const auto to = dash == std::string_view::npos ? std::nullopt
                                                       : clock_minutes(part.substr(dash + 1), true);
        if (!from || !to)
            return fail(option_text("--hours", text) +
                        " is not a clock time window: give HH:MM-HH:MM.");
        // Equal times could mean no minute or a whole day, so they are refused; a whole day is
        // written 00:00-24:00, whose ends differ.
        if (*from == *to)
            return fail(option_text("--hours", text) + " holds the window " + std::string(part) +
                        ", which ends where it starts: give a window of at least a minute.");
        windows.push_back({*from, *to});
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Each minute of the clock in one window at most, so that the day a window starts on, which
    // --days is tested against, is never in doubt.
    auto minutes_of = [](const ClockWindow& w, int minute) {
        return w.across_midnight() ? (minute >= w.from || minute < w.to)
                                   : (minute >= w.from && minute < w.to);
    };
    // Each minute is tried against every window, which also covers windows across midnight. The
    // ends are left out, so 07:00-09:00 and 09:00-10:00 may stand side by side; 07:00-09:00 with
    // 08:30-10:00 is refused at 08:30.
    for (int minute = 0; minute < minutes_a_day; ++minute) {
        int holding = 0;
        for (const ClockWindow& w : windows) holding += minutes_of(w, minute) ? 1 : 0;
        if (holding > 1)
            return fail(option_text("--hours", text) + " has windows that overlap at " +
                        hhmm(minute) + ": give each clock time in one window only.");
    }
    return windows;
}

Result<std::array<bool, 7>, std::string> read_period_days(std::string_view text) {
    std::array<bool, 7> chosen{};
    // Capitals make no difference, but spaces do: "mon, tue" fails at its second part. The message
    // shows the text as it was typed.
    const std::string words = lower(text);
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = words.find(',', start);
        const std::string part =
            words.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto key = std::find(day_keys.begin(), day_keys.end(), part);
        if (part == "weekdays" || part == "weekends") {
            const auto& group = part == "weekdays" ? weekdays : weekends;
            // Groups and single days add up and a repeated day changes nothing, so "weekdays,sat"
            // chooses six days.
            for (std::size_t d = 0; d < 7; ++d) chosen[d] = chosen[d] || group[d];
        } else if (key != day_keys.end()) {
            chosen[static_cast<std::size_t>(key - day_keys.begin())] = true;
        } else {
            return fail(option_text("--days", text) +
                        " is not a list of days: give weekdays, weekends, or days such as "
                        "mon,tue,sat.");
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return chosen;
}

Result<std::int32_t, std::string> read_free_flow(std::string_view text) {
    // At most four digits keeps the value far from overflowing an int. An empty text ends in the
    // refusal below as well, because no digits would read as 0.
    const auto seconds =
        text.size() <= 4 && is_plain_digits(text) ? digits_at(text, 0, text.size()) : std::nullopt;
    if (!seconds || *seconds < 1 || *seconds > free_flow_seconds_at_most)
        return fail(option_text("--free-flow", text) +
                    " is not a headway: give whole seconds from 1 to " +
                    std::to_string(free_flow_seconds_at_most) + ".");
    return *seconds;
}

Result<StudyPeriod, std::string> read_study_period(const PeriodTexts& texts) {
    StudyPeriod period;
    // An empty text means that the option was not given, so the default of StudyPeriod stays.
    if (!texts.from.empty()) {
        auto from = read_period_from(texts.from);
        if (!from) return fail(from.error());
        period.from = *from;
    }
    if (!texts.to.empty()) {
        auto to = read_period_to(texts.to);
        if (!to) return fail(to.error());
        period.to = *to;
    }
    // Equal moments are refused as well: the end is not included, so such a period would hold no
    // minute.
    if (period.from && period.to && *period.to <= *period.from)
        return fail(option_text("--to", texts.to) + " is not after " +
                    option_text("--from", texts.from) + ": the period ends before it starts.");
    if (!texts.hours.empty()) {
        auto hours = read_period_hours(texts.hours);
        if (!hours) return fail(hours.error());
        period.hours = std::move(*hours);
    }
    if (!texts.days.empty()) {
        auto days = read_period_days(texts.days);
        if (!days) return fail(days.error());
        period.days = *days;
    }
    if (!texts.free_flow.empty()) {
        auto seconds = read_free_flow(texts.free_flow);
        if (!seconds) return fail(seconds.error());
        period.free_flow_at_least = *seconds;
    }
    return period;
}

// The inverse of read_study_period: a field without a restriction gives an empty text, which is
// read back as not given.
PeriodTexts period_texts(const StudyPeriod& period) {
    PeriodTexts texts;
    if (period.from) texts.from = iso_moment(*period.from);
    if (period.to) texts.to = iso_moment(*period.to);
    for (const ClockWindow& w : period.hours)
        texts.hours += (texts.hours.empty() ? "" : ",") + window_text(w);
    if (period.days) {
        // The groups are recognised by their days, so a period read from "mon,tue,wed,thu,fri" is
        // written as weekdays.
        if (*period.days == weekdays) {
            texts.days = "weekdays";
        } else if (*period.days == weekends) {
            texts.days = "weekends";
        } else {
            for (std::size_t d = 0; d < 7; ++d)
                if ((*period.days)[d])
                    texts.days += (texts.days.empty() ? "" : ",") + std::string(day_keys[d]);
        }
    }
    // Left out at its default, so the texts name only what was changed.
    if (period.free_flow_at_least != default_free_flow_seconds)
        texts.free_flow = std::to_string(period.free_flow_at_least);
    return texts;
}

// The free-flow headway is not mentioned, as the words tell only which vehicles count. The parts
// come in a fixed order, limits, days and then hours, whatever order they were given in.
std::string period_words(const StudyPeriod& period) {
    if (!period.restricted()) return "the whole survey";
    std::vector<std::string> parts;
    // Both limits are tried together first, so that they make one phrase; the later branches run
    // only when one of them is missing.
    if (period.from && period.to)
        parts.push_back("from " + people_moment(*period.from) + " to " + people_moment(*period.to) +
                        " (not included)");
    else if (period.from)
        parts.push_back("from " + people_moment(*period.from));
    else if (period.to)
        parts.push_back("up to " + people_moment(*period.to) + " (not included)");
    if (period.days) {
        if (*period.days == weekdays) {
            parts.emplace_back("weekdays (Monday to Friday)");
        } else if (*period.days == weekends) {
            parts.emplace_back("weekends (Saturday and Sunday)");
        } else {
            std::string names;
            for (std::size_t d = 0; d < 7; ++d)
                if ((*period.days)[d])
                    names += (names.empty() ? "" : ", ") + std::string(day_names[d]);
            parts.push_back(names + " only");
        }
    }
    if (!period.hours.empty()) {
        std::string windows;
        for (std::size_t i = 0; i < period.hours.size(); ++i) {
            const ClockWindow& w = period.hours[i];
            // Commas join the windows except before the last, which gets "and": three read as "A,
            // B and C".
            windows += (i == 0                         ? ""
                        : i + 1 == period.hours.size() ? " and "
                                                       : ", ") +
                       people_clock(w.from) + " to " + people_clock(w.to);
            if (w.across_midnight()) windows += " the next morning";
        }
        parts.push_back(windows);
    }
    std::string words;
    // Semicolons keep the parts apart, since the days and the windows may hold commas themselves.
    for (std::size_t i = 0; i < parts.size(); ++i) words += (i == 0 ? "" : "; ") + parts[i];
    return words;
}

}  // namespace quarvo
