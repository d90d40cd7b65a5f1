#pragma once

// A site's history: the stored surveys at one place, in date order, each with the figures of its
// report for all vehicles and each direction, as a traffic-calming programme reads a street
// surveyed before a sign, during it, after it and a year later. A site is the surveys whose
// Location is the same once trimmed, with every run of spaces as one and letter case folded
// (Latin-1's letters too: "É" is "é"); or, when the operator chooses them, any surveys at all.
//
// The figures of the whole survey come from those kept with it (database/kept_figures.h): a
// history of a hundred surveys reads a few rows each, not their vehicle rows. A survey without
// them (stored by an earlier version), or whose Header has changed since they were kept, has
// its report worked out from its vehicle rows, and its figures are then kept where the database
// lets this program write: on a read-only database the history is read all the same. A history
// over a study period works every survey's report out from its vehicle rows over that period,
// and keeps nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "database/database_location.h"
#include "database/kept_figures.h"
#include "report/survey/report.h"
#include "report/survey/report_store.h"
#include "report/survey/study_period.h"

namespace quarvo {

// The Location as a site is known by: trimmed, each run of spaces (tabs, line breaks and the
// no-break space among them) one space, and Latin-1 letters in lower case.
std::string site_key(std::string_view latin1);
// The Location as a person reads it: trimmed, each run of spaces one space, its case kept.
std::string site_words(std::string_view latin1);

struct HistorySurvey {
    std::string location;  // the Header's Location as stored
    KeptFigures figures;   // those of the report, over the study period when there is one
    // Where the survey stands in time: its start and the end of its last vehicle's minute, as
    // minutes of the clock (study_period.h), the whole survey's whatever the study period; none
    // when no vehicle has a clock time.
    std::optional<ClockMinute> start;
    std::optional<ClockMinute> end;
    // The figures were worked out from the vehicle rows for this history, rather than read from
    // those kept.
    bool worked_out = false;
    // How its download ended, from its raw dump's row: empty when complete, the reason when it
    // ended early; none for a survey stored without a raw dump.
    std::optional<std::string> early_end;
    // The names it gives its directions of travel (direction_names.h).
    DirectionNames direction_names;

    bool ended_early() const { return early_end && !early_end->empty(); }

    const KeptGroup& group(ReportDirection direction) const {
        return figures.groups[static_cast<std::size_t>(direction)];
    }
    std::size_t vehicles() const { return group(ReportDirection::All).vehicles; }
    // The middle of the survey, where the charts put it.
    std::optional<double> middle() const;
};

struct SiteHistory {
    // The site's Location as its earliest survey has it, read as site_words reads it; empty when
    // the surveys were chosen.
    std::string site;
    // The batch numbers chosen instead of a site, in the order given; empty for a site.
    std::vector<std::string> chosen;
    StudyPeriod period;
    // By their start, the earliest first; surveys without a vehicle with a clock time by the
    // Header's Date and Time, or else last; equal starts by batch number.
    std::vector<HistorySurvey> surveys;
    // The surveys worked out from their vehicle rows, and of those the ones whose figures were
    // kept for the next time.
    std::size_t worked_out = 0;
    std::size_t kept_now = 0;

    bool of_chosen_surveys() const { return !chosen.empty(); }
    // "+ Northbound" where every survey names the direction so; each name where they differ.
    std::string group_words(ReportDirection direction) const;
    // The speed units of the surveys, in the order they first appear ("mph", "km/h", or empty
    // for a mode of neither).
    std::vector<std::string> units() const;
    // The posted limits that read, each with its speed unit, in the order they first appear: a
    // share over the limit is compared only with those over the same limit in the same unit.
    std::vector<std::pair<std::int32_t, std::string>> limits() const;
};

// Whether a history keeps the figures it worked out (best effort, as above), or only reads: a
// reader that must never write, such as the web view, reads them all the same.
enum class HistoryKeeping { KeepWorkedOut, ReadOnly };

// Every stored survey whose Location is `location` once both are read as site_key reads them.
// NotStored when no survey is there.
Result<SiteHistory, ReportFailure> load_site_history(
    const DatabaseLocation& where, const std::string& location, const StudyPeriod& period = {},
    HistoryKeeping keeping = HistoryKeeping::KeepWorkedOut);
// The surveys of `batches`, each matched exactly, whatever their locations; a batch number given
// twice counts once. NotStored names the first batch that is not stored.
Result<SiteHistory, ReportFailure> load_chosen_history(
    const DatabaseLocation& where, const std::vector<std::string>& batches,
    const StudyPeriod& period = {}, HistoryKeeping keeping = HistoryKeeping::KeepWorkedOut);

// "No stored survey has the location "Elm Street"."
std::string no_survey_at_message(const std::string& location);

}  // namespace quarvo
