#pragma once

// Each survey's figures as a site's history shows them (for all vehicles and each direction),
// kept beside the survey in a table of the system's own, so that a history of many surveys reads
// a few rows a survey instead of every vehicle row of each. The figures are worked out by the
// report (src/report/survey/kept_survey_figures.h) in the transaction that writes the survey (the
// import, the summary computed again, a correction of the header) and stored here; the deletion
// removes them with the survey. A survey without them, or whose Header has changed since they were
// worked out, gets them worked out again when it is read. Like the vehicle counts, the table is
// not one of the four: a database without it still serves.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "dump/values.h"

namespace quarvo {

inline constexpr const char* kept_figures_table = "Survey_Figures";
// Counted up whenever the figures are worked out otherwise, so that those kept by an earlier
// version are worked out again rather than shown. 2: days within a gap are no complete days; 3:
// the free-flowing vehicles; 4: each group's own average daily traffic.
inline constexpr int kept_figures_version = 4;

// The Header fields that decide the figures, as they were when the figures were worked out: the
// unit and the bands (Radar_Mode), the posted limit (Violation_Alert), the century of the
// records' dates and the survey's start (Date, Time).
struct FiguresSource {
    std::optional<std::string> radar_mode;
    std::optional<std::string> violation_alert;
    std::optional<std::string> date;
    std::optional<std::string> time;
    friend bool operator==(const FiguresSource&, const FiguresSource&) = default;
};

// One group's figures: all vehicles ("all") or one direction ("+", "-", "?").
struct KeptGroup {
    std::string direction;
    std::size_t vehicles = 0;
    std::size_t measured = 0;
    std::optional<double> mean;  // none when nothing was measured, as p50 and p85
    std::optional<double> p50;
    std::optional<double> p85;
    // None when the posted limit does not read or nothing was measured.
    std::optional<std::size_t> over_limit;
    std::optional<double> over_limit_percent;
    // The group's vehicles per complete day; none without a complete day.
    std::optional<double> average_daily_traffic;
    // The free-flowing vehicles, of the report's default headway: none for a group without
    // headways (unknown direction); their figures as those above.
    std::optional<std::size_t> free_flowing;
    std::optional<std::size_t> free_flowing_measured;
    std::optional<double> free_flowing_mean;
    std::optional<double> free_flowing_p50;
    std::optional<double> free_flowing_p85;
    std::optional<std::size_t> free_flowing_over_limit;
    std::optional<double> free_flowing_over_limit_percent;
    friend bool operator==(const KeptGroup&, const KeptGroup&) = default;
};

struct KeptFigures {
    std::string batch;
    FiguresSource source;
    // The survey from its start to the end of its last vehicle's minute, as minutes of the clock
    // (days since 01/01/1970 times 1440 plus the minute of the day); none without a vehicle with
    // a clock time.
    std::optional<std::int64_t> start_minute;
    std::optional<std::int64_t> end_minute;
    std::optional<Date> first_day;
    std::optional<Date> last_day;
    std::int64_t calendar_days = 0;
    std::optional<double> average_daily_traffic;  // all vehicles'; none without a complete day
    std::string unit;                             // "mph", "km/h" or empty
    std::optional<std::int32_t> posted_limit;
    std::vector<KeptGroup> groups;  // all, "+", "-", "?"
    friend bool operator==(const KeptFigures&, const KeptFigures&) = default;
};

QString kept_figures_creation();

// Whether the database keeps the figures: the table is there.
Result<bool, DatabaseFailure> figures_kept(Connection& connection);
// Whether its table has the columns of the free-flowing vehicles, which an earlier version's
// has not until the schema's upgrade adds them; until then nothing is kept or read from it, but
// a deletion removes its rows all the same.
Result<bool, DatabaseFailure> free_flowing_kept(Connection& connection);
// The statements that add those columns to an earlier version's table.
QStringList free_flowing_columns_addition();

// The batch's figures in place of any it had; nothing where the figures are not kept.
Result<Done, DatabaseFailure> store_kept_figures(Connection& connection,
                                                 const KeptFigures& figures);
Result<Done, DatabaseFailure> remove_kept_figures(Connection& connection, const std::string& batch);

// The figures kept for those of `batches` that have them whole and of this version, by batch.
// Nothing where the figures are not kept.
Result<std::map<std::string, KeptFigures>, DatabaseFailure> read_kept_figures(
    Connection& connection, const std::vector<std::string>& batches);

// The batch's Header fields that decide its figures; none when the batch is not stored.
Result<std::optional<FiguresSource>, DatabaseFailure> figures_source(Connection& connection,
                                                                     const std::string& batch);

}  // namespace quarvo
