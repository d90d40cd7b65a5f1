#pragma once

// The options of a study period and of the free-flow headway that goes with it, the same for
// quarvo report, quarvo compare and quarvo history.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <string>
#include <utility>

#include "app/console.h"
#include "app/exit_status.h"
#include "base/result.h"
#include "report/survey/study_period.h"

namespace quarvo {

struct PeriodOptions {
    QCommandLineOption from{"from",
                            "Only the vehicles from this date and time on, as YYYY-MM-DD or "
                            "\"YYYY-MM-DD HH:MM\" (a date alone starts at 00:00).",
                            "WHEN"};
    QCommandLineOption to{"to",
                          "Only the vehicles before this date and time, as YYYY-MM-DD or "
                          "\"YYYY-MM-DD HH:MM\" (not included: --to 2001-06-16 ends as that day "
                          "begins).",
                          "WHEN"};
    QCommandLineOption hours{"hours",
                             "Only the vehicles within these clock-time windows, as "
                             "HH:MM-HH:MM[,HH:MM-HH:MM...], each end not included; a window such "
                             "as 22:00-06:00 runs across midnight and belongs to the day it "
                             "starts on.",
                             "WINDOWS"};
    QCommandLineOption days{"days",
                            "Only the vehicles of these days: weekdays, weekends, or a list such "
                            "as mon,tue,sat.",
                            "DAYS"};

    QCommandLineOption free_flow{"free-flow",
                                 "Vehicles whose headway (the whole seconds since the vehicle "
                                 "before them in the same direction) is at least SECONDS count "
                                 "as free-flowing; 4 unless given, at most 3600.",
                                 "SECONDS"};

    QList<QCommandLineOption> options() const { return {from, to, hours, days, free_flow}; }

    // The period the options give, or the refusal that names the option and its value.
    Result<StudyPeriod, std::string> read(const QCommandLineParser& parser) const {
        auto text = [&](const QCommandLineOption& option) {
            return parser.isSet(option) ? parser.value(option).toStdString() : std::string();
        };
        PeriodTexts texts{text(from), text(to), text(hours), text(days), text(free_flow)};
        // An option given with an empty value is refused as any other value it cannot read.
        for (const auto* option : {&from, &to, &hours, &days, &free_flow})
            if (parser.isSet(*option) && parser.value(*option).isEmpty())
                return fail("--" + option->names().front().toStdString() +
                            " \"\" is empty: give a value or leave the option out.");
        return read_study_period(texts);
    }

    // The same, a refusal told on standard error.
    Step<StudyPeriod> told_read(const QCommandLineParser& parser) const {
        auto period = read(parser);
        if (!period) {
            print_utf8(stderr, period.error());
            return fail(ExitStatus::Refused);
        }
        return std::move(period).value();
    }
};

}  // namespace quarvo
