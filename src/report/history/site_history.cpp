/*
 * Loads the history of one site, or of a list of chosen surveys, from the database. Both entry
 * points prepare a SiteHistory and pass it to history_of, which reads everything inside one
 * snapshot: the headers, then each survey's figures, then the ends of the downloads and the names
 * of the directions. Figures kept earlier are used where they still fit the Header and the period;
 * otherwise the survey's report is worked out. The surveys are then put in date order. Only after
 * the snapshot is closed are newly worked out figures stored, and a failure to store them does not
 * fail the history.
 */
#include "report/history/site_history.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "database/connection.h"
#include "database/direction_names.h"
#include "database/query.h"
#include "database/read_snapshot.h"
#include "database/survey_delete.h"
#include "database/survey_dumps.h"
#include "dump/values.h"
#include "report/survey/kept_survey_figures.h"

namespace quarvo {
namespace {

// A writer holding the database (an import) is not waited for long: the figures are kept
// another time, and the history is read at once.
constexpr int keeping_waits_ms = 250;

bool is_space(unsigned char c) {
    // 0xA0 is Latin-1's no-break space, which looks like a blank in a location and so is treated
    // as one.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0xA0;
}

// Latin-1's capitals are A to Z and 0xC0 to 0xDE but the multiplication sign; each small letter
// lies 0x20 above its capital.
unsigned char lower_case(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
    return c;
}

// Joins each run of blanks into one space and drops those at both ends: "  Main \t Street "
// becomes "Main Street", or "main street" when folded. Text of blanks alone becomes empty.
std::string collapsed(std::string_view latin1, bool fold) {
    std::string out;
    bool space = false;
    for (const char ch : latin1) {
        // A plain char may be signed, and then the letters from 0xC0 on would be negative and miss
        // the comparisons.
        const auto c = static_cast<unsigned char>(ch);
        if (is_space(c)) {
            // A blank is only remembered here and written before the next visible character. That
            // is why none is left at the end, and why none is remembered while the output is still
            // empty.
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += static_cast<char>(fold ? lower_case(c) : c);
    }
    return out;
}

// Carries the database's failure on both as a message and whole, so a caller can still look into
// its cause.
Failure<ReportFailure> database_stop(const DatabaseFailure& failure) {
    return fail(ReportFailure{ReportProblem::Database, failure.message(), failure});
}

// The source holds the Header's texts that the figures depend on. It is compared with the source
// saved beside kept figures to see whether those are still valid.
struct StoredHeader {
    std::string batch;
    std::string location;
    FiguresSource source;
};

// Every Header row, or the one of `batch`.
Result<std::vector<StoredHeader>, DatabaseFailure> stored_headers(
    Connection& connection, const std::optional<std::string>& batch) {
    QString select = QStringLiteral(
        "SELECT \"Batch_Number\", \"Location\", \"Radar_Mode\", \"Violation_Alert\", \"Date\", "
        "\"Time\" FROM \"Header\"");
    std::vector<QVariant> parameters;
    if (batch) {
        select += QStringLiteral(" WHERE \"Batch_Number\" = ?");
        parameters.push_back(text_parameter(*batch));
    }
    auto query = Query::run(connection, select, parameters);
    if (!query) return fail(std::move(query).error());
    const Query::Column number = query->column("Batch_Number");
    const Query::Column place = query->column("Location");
    const Query::Column mode = query->column("Radar_Mode");
    const Query::Column posted = query->column("Violation_Alert");
    const Query::Column date = query->column("Date");
    const Query::Column time = query->column("Time");
    std::vector<StoredHeader> headers;
    while (query->next()) {
        const auto stored_batch = query->text(number);
        // A database's own comparison may be looser than equality of bytes, for example over case
        // or padding, so the batch is compared again here. Rows without a batch number are passed
        // over, as nothing could refer to them.
        if (!stored_batch || (batch && *stored_batch != *batch)) continue;
        headers.push_back({*stored_batch, query->text(place).value_or(std::string()),
                           FiguresSource{query->text(mode), query->text(posted), query->text(date),
                                         query->text(time)}});
    }
    // The loop also ends when reading fails, so the rows count as complete only once finish has
    // succeeded.
    if (auto finished = query->finish(); !finished) return fail(std::move(finished).error());
    return headers;
}

// Where a survey goes in date order: by its start; without one, by the Header's Date and Time;
// else last. Equal places by batch number.
auto order_key(const HistorySurvey& survey) {
    // A Header date without a readable time counts as the start of that day; with 14:30 the clock
    // adds 14 * 60 + 30 = 870 minutes. A time without a date places nothing.
    std::optional<ClockMinute> at = survey.start;
    if (!at) {
        const auto date = read_date(survey.figures.source.date.value_or(std::string()));
        const auto clock = header_clock(survey.figures.source.time.value_or(std::string()));
        if (date) at = clock_minute_of(*date, clock ? clock->first * 60 + clock->second : 0);
    }
    // false sorts before true, so surveys with a place in time come first. The 0 that stands in
    // for a missing minute is compared only among surveys that all lack one, where the batch
    // number then decides.
    return std::make_tuple(!at.has_value(), at.value_or(0), survey.figures.batch);
}

// Keeps the figures worked out for surveys that had none, on a connection of its own that may
// write, in one transaction; best effort: a database this program may not write (a read-only
// file or folder, a server that refuses), or one busy with another writer, is left as it is.
// A survey whose Header changed meanwhile, or that someone else kept figures for, is left too.
std::size_t keep_worked_out(const DatabaseLocation& where,
                            const std::vector<KeptFigures>& figures) {
    if (figures.empty()) return 0;
    // The short wait is set on a copy, so the caller's location keeps its own.
    DatabaseLocation quick = where;
    quick.busy_timeout_ms = keeping_waits_ms;
    auto connection = Connection::open(quick);
    if (!connection) return 0;
    // Three ways to stop without storing: the question failed, the answer was no, or no
    // transaction could be started.
    auto kept = figures_kept(*connection);
    if (!kept || !*kept || !connection->begin()) return 0;
    std::size_t stored = 0;
    for (const KeptFigures& f : figures) {
        // The Header and the kept figures are read again inside the transaction, because the
        // snapshot the figures came from is closed by now and others may have written since.
        auto source = figures_source(*connection, f.batch);
        auto already = read_kept_figures(*connection, {f.batch});
        if (!source || !already) {
            connection->rollback();
            return 0;
        }
        const auto found = already->find(f.batch);
        // Passes over a survey whose Header is gone or differs from the one the figures were
        // worked out from, or which already has figures for this same Header. Kept figures from an
        // older Header do not stop it: they are what the new ones replace.
        if (!*source || **source != f.source ||
            (found != already->end() && found->second.source == f.source))
            continue;
        // One failed store undoes those before it, so the count returned is either what was
        // committed or 0.
        if (!store_kept_figures(*connection, f)) {
            connection->rollback();
            return 0;
        }
        ++stored;
    }
    if (!connection->commit()) {
        connection->rollback();
        return 0;
    }
    return stored;
}

// What gather collects: the surveys in the order of their headers, and apart from them the figures
// worth storing. The second list can hold figures of the whole survey while the survey itself
// shows those of a narrower period.
struct Gathered {
    std::vector<HistorySurvey> surveys;
    std::vector<KeptFigures> to_keep;
};

// One survey's figures: those kept, or its report worked out over the period.
Result<HistorySurvey, ReportFailure> survey_of(Connection& connection, const StoredHeader& header,
                                               const KeptFigures* kept, const StudyPeriod& period,
                                               Gathered& gathered) {
    // `kept` is null when there are no figures or they belong to an older Header. Kept figures
    // answer only for a period that as_kept accepts; for another period the report is worked out
    // even though figures are there.
    HistorySurvey survey;
    survey.location = header.location;
    if (kept && period.as_kept()) {
        survey.figures = *kept;
    } else {
        auto report = load_survey_report(connection, header.batch, period);
        if (!report) return fail(std::move(report).error());
        survey.figures = survey_figures(*report);
        survey.worked_out = true;
        // Figures of any other period must not be stored, or later histories would take them for
        // the survey's usual ones.
        if (period.as_kept()) gathered.to_keep.push_back(survey.figures);
    }
    survey.start = survey.figures.start_minute;
    survey.end = survey.figures.end_minute;
    // A survey with no vehicle in the period keeps its place in time all the same: the whole
    // survey's, while its figures stay those of its report over the period.
    if (period.restricted() && !survey.start) {
        if (!kept) {
            auto whole = load_survey_report(connection, header.batch);
            if (!whole) return fail(std::move(whole).error());
            // The whole survey's report had to be worked out just for its place in time, so its
            // figures are stored as well and the next history can do without it.
            gathered.to_keep.push_back(survey_figures(*whole));
            // This points into a vector that may move its elements when it grows, so the pointer
            // is good only until the next push_back; it is used just below and not held beyond
            // this call.
            kept = &gathered.to_keep.back();
        }
        survey.start = kept->start_minute;
        survey.end = kept->end_minute;
    }
    return survey;
}

Result<Gathered, ReportFailure> gather(Connection& connection,
                                       const std::vector<StoredHeader>& headers,
                                       const StudyPeriod& period) {
    // The kept figures of all surveys are fetched in one call, then looked up by batch for each
    // header.
    std::vector<std::string> batches;
    batches.reserve(headers.size());
    for (const StoredHeader& header : headers) batches.push_back(header.batch);
    auto kept = read_kept_figures(connection, batches);
    if (!kept) return database_stop(kept.error());
    Gathered gathered;
    for (const StoredHeader& header : headers) {
        const auto found = kept->find(header.batch);
        // Figures kept from a Header that has changed since are not the survey's any more.
        const KeptFigures* valid = found != kept->end() && found->second.source == header.source
                                       ? &found->second
                                       : nullptr;
        auto survey = survey_of(connection, header, valid, period, gathered);
        if (!survey) return fail(std::move(survey).error());
        gathered.surveys.push_back(std::move(survey).value());
    }
    return gathered;
}

// With a location, the surveys are those of that site; without one, they are those in
// history.chosen. Either way a missing survey ends in NotStored, not in an empty history.
Result<SiteHistory, ReportFailure> history_of(const DatabaseLocation& where, SiteHistory history,
                                              const std::optional<std::string>& location,
                                              HistoryKeeping keeping) {
    Gathered gathered;
    {
        // All the readings below share this snapshot, so headers, figures, download ends and names
        // belong to the same state of the database even if an import runs meanwhile. The braces
        // close it before anything is written.
        auto snapshot = ReadSnapshot::open(where);
        if (!snapshot) return database_stop(snapshot.error());
        Connection& connection = snapshot->connection();
        std::vector<StoredHeader> headers;
        if (location) {
            auto all = stored_headers(connection, std::nullopt);
            if (!all) return database_stop(all.error());
            // The sites are compared here rather than in the query, because site_key's folding of
            // blanks and Latin-1 letters is this program's own. "MAIN  Street" and "Main street"
            // are one site.
            const std::string key = site_key(*location);
            for (StoredHeader& header : *all)
                if (site_key(header.location) == key) headers.push_back(std::move(header));
            if (headers.empty())
                return fail(
                    ReportFailure{ReportProblem::NotStored, no_survey_at_message(*location)});
        } else {
            for (const std::string& batch : history.chosen) {
                auto one = stored_headers(connection, batch);
                if (!one) return database_stop(one.error());
                // One batch that is not stored fails the whole history, so a comparison is not
                // shown with a survey silently left out.
                if (one->empty())
                    return fail(ReportFailure{ReportProblem::NotStored, not_stored_message(batch)});
                headers.push_back(std::move(one->front()));
            }
        }
        auto found = gather(connection, headers, history.period);
        if (!found) return fail(std::move(found).error());
        gathered = std::move(found).value();
        // From the index of the dumps' rows, without reading a dump.
        auto ends = download_ends(connection);
        if (!ends) return database_stop(ends.error());
        // Matched by batch number, not by position, so it does not depend on the order in which
        // the ends were read. A survey with no names stored keeps its default ones.
        for (HistorySurvey& survey : gathered.surveys)
            survey.early_end = download_end_of(*ends, survey.figures.batch);
        std::vector<std::string> batches;
        batches.reserve(headers.size());
        for (const StoredHeader& stored : headers) batches.push_back(stored.batch);
        auto names = stored_direction_names(connection, batches);
        if (!names) return database_stop(names.error());
        for (HistorySurvey& survey : gathered.surveys)
            if (const auto named = names->find(survey.figures.batch); named != names->end())
                survey.direction_names = named->second;
    }
    history.surveys = std::move(gathered.surveys);
    // The order set here is the order of the rows and of the charts' points, and also that of
    // limits() and units(), which list values as they first occur.
    std::stable_sort(
        history.surveys.begin(), history.surveys.end(),
        [](const HistorySurvey& a, const HistorySurvey& b) { return order_key(a) < order_key(b); });
    // A site is named as its earliest survey spells it.
    if (location) history.site = site_words(history.surveys.front().location);
    history.worked_out = static_cast<std::size_t>(
        std::count_if(history.surveys.begin(), history.surveys.end(),
                      [](const HistorySurvey& s) { return s.worked_out; }));
    // With the reading connection closed, so that on SQLite nothing of ours stands in the way.
    if (keeping == HistoryKeeping::KeepWorkedOut)
        history.kept_now = keep_worked_out(where, gathered.to_keep);
    return history;
}

}  // namespace

std::string site_key(std::string_view latin1) {
    return collapsed(latin1, true);
}

std::string site_words(std::string_view latin1) {
    return collapsed(latin1, false);
}

// The mean of the first and last minute as a fraction: 100 and 201 give 150.5. Both ends are
// needed, else the survey has no middle.
std::optional<double> HistorySurvey::middle() const {
    if (!start || !end) return std::nullopt;
    return (static_cast<double>(*start) + static_cast<double>(*end)) / 2;
}

// Each pair of limit and unit once, in the order of the surveys, so the same number in km/h and in
// mph gives two entries. Surveys without a posted limit add nothing.
std::vector<std::pair<std::int32_t, std::string>> SiteHistory::limits() const {
    std::vector<std::pair<std::int32_t, std::string>> found;
    for (const HistorySurvey& survey : surveys) {
        if (!survey.figures.posted_limit) continue;
        const std::pair<std::int32_t, std::string> limit{*survey.figures.posted_limit,
                                                         survey.figures.unit};
        if (std::find(found.begin(), found.end(), limit) == found.end()) found.push_back(limit);
    }
    return found;
}

// The names of every survey are handed over, since surveys of one history may name the same
// direction differently.
std::string SiteHistory::group_words(ReportDirection direction) const {
    std::vector<DirectionNames> names;
    names.reserve(surveys.size());
    for (const HistorySurvey& survey : surveys) names.push_back(survey.direction_names);
    return direction_words(direction, names);
}

std::vector<std::string> SiteHistory::units() const {
    std::vector<std::string> found;
    for (const HistorySurvey& survey : surveys)
        if (std::find(found.begin(), found.end(), survey.figures.unit) == found.end())
            found.push_back(survey.figures.unit);
    return found;
}

Result<SiteHistory, ReportFailure> load_site_history(const DatabaseLocation& where,
                                                     const std::string& location,
                                                     const StudyPeriod& period,
                                                     HistoryKeeping keeping) {
    SiteHistory history;
    // The asked-for spelling stands only until the surveys are loaded; history_of then puts the
    // stored one in its place.
    history.site = site_words(location);
    history.period = period;
    return history_of(where, std::move(history), location, keeping);
}

Result<SiteHistory, ReportFailure> load_chosen_history(const DatabaseLocation& where,
                                                       const std::vector<std::string>& batches,
                                                       const StudyPeriod& period,
                                                       HistoryKeeping keeping) {
    SiteHistory history;
    history.period = period;
    // A batch given twice is taken once, at its first place: A, B, A becomes A, B. Otherwise its
    // survey would appear twice in the tables and charts.
    std::set<std::string> seen;
    for (const std::string& batch : batches)
        if (seen.insert(batch).second) history.chosen.push_back(batch);
    return history_of(where, std::move(history), std::nullopt, keeping);
}

std::string no_survey_at_message(const std::string& location) {
    // Quotes the location with its blanks tidied but its capitals as typed, so the operator
    // recognises it.
    return "No stored survey has the location \"" + site_words(location) + "\".";
}

}  // namespace quarvo
