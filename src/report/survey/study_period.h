#pragma once

// A study period: the part of a survey's clock that a report is worked out over, as a traffic
// engineer asks for it (school days from 07:00 to 09:00, the evenings, the weekend). Its parts
// are read from the texts an operator types, and each vehicle's clock time is tested against it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "dump/values.h"

namespace quarvo {

inline constexpr int minutes_a_day = 24 * 60;

// A minute on the survey's clock: the day's number (day_number) times minutes_a_day plus the
// minute of the day.
using ClockMinute = std::int64_t;

inline ClockMinute clock_minute_of(const Date& date, int minute_of_day) {
    return day_number(date) * minutes_a_day + minute_of_day;
}

// Clock times from `from` up to, not including, `to`, in minutes of the day (`to` may be 24:00).
// A window whose end comes before its start runs across midnight, and belongs to the day it
// starts on: 22:00-06:00 of a Friday is Friday night, up to 06:00 on Saturday.
struct ClockWindow {
    int from = 0;
    int to = 0;
    bool across_midnight() const { return to < from; }
    friend bool operator==(const ClockWindow&, const ClockWindow&) = default;
};

// Monday first, as --days lists them.
inline constexpr std::array<std::string_view, 7> day_keys = {"mon", "tue", "wed", "thu",
                                                             "fri", "sat", "sun"};
// 0 for Monday to 6 for Sunday.
int weekday_of(std::int64_t day);

// Minutes [from, to) of the clock.
struct MinuteSpan {
    ClockMinute from = 0;
    ClockMinute to = 0;
};

// The headway (headways.h) from which a vehicle counts as free-flowing, in whole seconds, unless
// --free-flow says otherwise; and the headways --free-flow takes.
inline constexpr std::int32_t default_free_flow_seconds = 4;
inline constexpr std::int32_t free_flow_seconds_at_most = 3600;

struct StudyPeriod {
    std::optional<ClockMinute> from;          // the first minute in the period
    std::optional<ClockMinute> to;            // the first minute after it
    std::vector<ClockWindow> hours;           // none: every clock time
    std::optional<std::array<bool, 7>> days;  // none: every day
    // Not a part of the clock but chosen with it, so that it goes wherever the period goes: the
    // headway from which the period's vehicles count as free-flowing. It restricts nothing.
    std::int32_t free_flow_at_least = default_free_flow_seconds;

    bool restricted() const { return from || to || !hours.empty() || days; }
    // The whole survey with the free-flowing vehicles of the default headway: the figures kept
    // with each survey (kept_figures.h) are these.
    bool as_kept() const {
        return !restricted() && free_flow_at_least == default_free_flow_seconds;
    }
    // A vehicle at this minute of that day is in the period.
    bool contains(std::int64_t day, int minute_of_day) const;
    // Every minute from `first` to `last`, both included, is in the period: no edge of it lies
    // between two vehicles of those minutes. Walks the period's windows between them.
    bool holds_every_minute(ClockMinute first, ClockMinute last) const;
    // The day that the minute's window starts on: the day before for the part of a window across
    // midnight after it. The minute must be in the period's windows.
    std::int64_t day_of(std::int64_t day, int minute_of_day) const;
    // The minutes that the windows and --days give the day, whatever --from and --to say; none
    // for a day not among --days.
    std::vector<MinuteSpan> windows_of(std::int64_t day) const;

    friend bool operator==(const StudyPeriod&, const StudyPeriod&) = default;
};

// Each reader takes the option's value as typed and refuses a value it cannot read with a
// sentence that names the option and the value.
Result<ClockMinute, std::string> read_period_from(std::string_view text);
Result<ClockMinute, std::string> read_period_to(std::string_view text);
Result<std::vector<ClockWindow>, std::string> read_period_hours(std::string_view text);
Result<std::array<bool, 7>, std::string> read_period_days(std::string_view text);
// --free-flow: whole seconds from 1 to free_flow_seconds_at_most.
Result<std::int32_t, std::string> read_free_flow(std::string_view text);

// The texts of a period's parts, as an option takes them (empty: not given).
struct PeriodTexts {
    std::string from;
    std::string to;
    std::string hours;
    std::string days;
    std::string free_flow;  // --free-flow; empty for default_free_flow_seconds
};
// The period of those texts, or the first refusal; --to must come after --from.
Result<StudyPeriod, std::string> read_study_period(const PeriodTexts& texts);
// The texts that give the period back: "2001-06-11 07:00", "07:00-09:00,14:30-16:00",
// "weekdays", "mon,sat", "6" (none for the default headway).
PeriodTexts period_texts(const StudyPeriod& period);

// "07:00-09:00", as --hours takes it.
std::string window_text(const ClockWindow& window);

// What a person reads: "from 06/11/2001 12:00 AM to 06/16/2001 12:00 AM (not included);
// weekdays (Monday to Friday); 07:00 AM to 09:00 AM and 02:30 PM to 04:00 PM"; "the whole
// survey" when not restricted.
std::string period_words(const StudyPeriod& period);

}  // namespace quarvo
