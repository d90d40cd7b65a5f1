/*
 * Copies chosen surveys from one database to another and reports on them as they go. The line
 * first settles the source, the target and the list of batch numbers, which are either typed by
 * the user or picked by filters from what the source holds. These form the request that
 * copy_surveys works through, calling back a progress object that prints finished surveys and adds
 * them to a tally. The exit status comes from that tally and from whether the copy stopped early,
 * so the tally is printed even after a stop.
 */
#include <QCommandLineOption>
#include <QCoreApplication>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/database_options.h"
#include "app/exit_status.h"
#include "database/copy_messages.h"
#include "database/database_location.h"
#include "database/survey_copy.h"
#include "dump/text_escapes.h"
#include "dump/values.h"
#include "report/history/site_history.h"
#include "report/survey/report_store.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

constexpr CommandText command_text{
    .command = "copy",
    .description =
        "Copies stored surveys to another survey database, each exactly as stored: its header, "
        "vehicle records, summary, raw dump, header corrections and kept figures, in one "
        "transaction of the other database, checked there by the digest of its rows before it is "
        "kept. A survey the other database holds already is told already there and left alone; "
        "one it holds under the same batch number with other rows is not copied. The surveys are "
        "the batch numbers given, --all, those of --since, or those of --location (--since and "
        "--location together: both). --move deletes each survey from this database once it is "
        "checked there (or already there).\n"
        "Exit status: 0 every survey copied or already there, 1 some not copied (not stored "
        "here, another survey there under its number, a value no survey holds) or not removed, "
        "2 a failure of either database.",
    .usage =
        "quarvo copy (BATCH... | --all | --since YYYY-MM-DD | --location TEXT) "
        "(--to-database URL | --to-data-dir DIR) [--move] [--data-dir DIR] [--database URL]"};

// The options are members with initialisers, so they exist before the constructor body registers
// them, and the same objects later look up their values.
struct CopyCommandLine : CommandLine {
    QCommandLineOption all{"all", "Every stored survey."};
    QCommandLineOption since{"since", "Every stored survey that started on this day or later.",
                             "YYYY-MM-DD"};
    QCommandLineOption location{"location",
                                "Every stored survey whose location is TEXT, read as quarvo "
                                "history --location reads it.",
                                "TEXT"};
    QCommandLineOption to_database{"to-database",
                                   "Copy to this PostgreSQL database, named as --database names "
                                   "one.",
                                   "URL"};
    QCommandLineOption to_data_dir{"to-data-dir",
                                   "Copy to the SQLite file quarvo.db in this data folder, made "
                                   "as at a first start when it is not there.",
                                   "DIR"};
    QCommandLineOption move{"move",
                            "Delete each survey from this database once it is checked in the "
                            "other; never one whose check failed."};

    CopyCommandLine() : CommandLine(command_text) {
        add_arguments("BATCH", "Batch numbers of the surveys to copy.", "[BATCH...]");
        add_options({all, since, location, to_database, to_data_dir, move});
        add_database_options();
    }

    // Exactly one way of choosing surveys and exactly one target are needed. --since and
    // --location count as one choice because they narrow each other: together they give 0 + 0 + 1
    // = 1, while a batch number with --all gives 1 + 1 + 0 = 2 and is refused. An empty --since is
    // not tested here, because since_day turns it down by finding one part instead of three.
    bool usable() const {
        const bool batches = !arguments().isEmpty();
        const bool filtered = is_set(since) || is_set(location);
        const int choices = int(batches) + int(is_set(all)) + int(filtered);
        const bool one_target = is_set(to_database) != is_set(to_data_dir);
        return choices == 1 && one_target && !given_empty(to_database) &&
               !given_empty(to_data_dir) && !given_empty(location);
    }
};

// The day --since gives, YYYY-MM-DD.
std::optional<Date> since_day(const QString& text) {
    // The widths are fixed, so 2006-9-1 is refused although its numbers would read.
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3 || parts[0].size() != 4 || parts[1].size() != 2 || parts[2].size() != 2)
        return std::nullopt;
    bool ok[3] = {};
    // The day serves as a bound to compare with and is not matched to the length of its month:
    // 2006-02-31 is taken, and selects from 1 March 2006 on.
    Date day{parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2])};
    if (!ok[0] || !ok[1] || !ok[2] || day.month < 1 || day.month > 12 || day.day < 1 ||
        day.day > 31)
        return std::nullopt;
    return day;
}

// Tuples compare from the left, so a later field counts only when the earlier ones are equal:
// 2006-09-01 is after 2006-08-31 because month 9 exceeds 8, whatever the days are.
bool on_or_after(const Date& date, const Date& day) {
    return std::tie(date.year, date.month, date.day) >= std::tie(day.year, day.month, day.day);
}

// The earliest start first, surveys of one start by their numbers; those whose date does not
// read last.
void earliest_first(std::vector<StoredSurvey>& surveys) {
    // The key starts with whether the date failed to read. False sorts before true, so readable
    // dates lead, and the zeros put in for an unreadable one are never weighed against a real
    // date.
    const auto order = [](const StoredSurvey& s) {
        const auto when = read_date(s.date);
        return std::make_tuple(!when.has_value(), when ? when->year : 0, when ? when->month : 0,
                               when ? when->day : 0, s.time, s.batch);
    };
    std::sort(surveys.begin(), surveys.end(),
              [&](const StoredSurvey& a, const StoredSurvey& b) { return order(a) < order(b); });
}

// The surveys --all, --since or --location choose, the earliest first.
Step<std::vector<std::string>> chosen_surveys(const CopyCommandLine& line,
                                              const DatabaseLocation& from) {
    // The day is read before the database is asked, so a malformed --since is refused without a
    // query.
    std::optional<Date> day;
    if (line.is_set(line.since)) {
        day = since_day(line.value(line.since));
        if (!day)
            return fail(told(ExitStatus::Refused,
                             QStringLiteral("--since %1 is not a day: give it as YYYY-MM-DD.")
                                 .arg(line.value(line.since))));
    }
    auto stored = stored_surveys(from);
    if (!stored) return fail(told(ExitStatus::Failed, stored.error().message()));
    earliest_first(*stored);
    const std::string site = site_key(to_latin1(line.value(line.location)));
    std::vector<std::string> batches;
    // The filters add up: with both given, a survey has to pass both, and with --all neither
    // applies. Locations are compared by their site keys, not by their raw text.
    for (const StoredSurvey& survey : *stored) {
        if (line.is_set(line.location) && site_key(survey.location) != site) continue;
        if (day) {
            const auto date = read_date(survey.date);
            // A survey whose date does not read cannot be shown to fall on or after the day, so
            // --since leaves it out. Without --since it stays in, at the end of the order.
            if (!date || !on_or_after(*date, *day)) continue;
        }
        batches.push_back(survey.batch);
    }
    // An empty choice is refused only when a location was given, where the text may not match any
    // stored site. With --all or --since alone, an empty list is returned and the copy runs over
    // no surveys.
    if (batches.empty() && line.is_set(line.location))
        return fail(told(ExitStatus::Refused,
                         "No survey is stored at \"" + to_latin1(line.value(line.location)) +
                             "\" in the survey database " + from.describe() + "."));
    return batches;
}

// The batch numbers given, each once, in the order given.
Step<std::vector<std::string>> given_batches(const CopyCommandLine& line) {
    std::vector<std::string> batches;
    std::set<std::string> seen;
    for (qsizetype i = 0; i < line.arguments().size(); ++i) {
        auto batch = line.batch(i);
        if (!batch) return fail(batch.error());
        // The set tells whether the number is new and the vector keeps the order: A, B, A becomes
        // A, B. A number that cannot be read ends the whole list, so no part of it is copied.
        if (seen.insert(*batch).second) batches.push_back(*batch);
    }
    return batches;
}

// Each survey's line on standard output as it is done, and on a terminal a line of progress on
// standard error for a survey of many vehicles, written over as it goes and wiped before the
// next line.
class TerminalProgress : public CopyProgress {
  public:
    // The request is held by reference, so it must outlive this object. Standard error is tested
    // for being a terminal because the progress line goes there; redirected to a file, it would
    // leave carriage returns and padding in it.
    explicit TerminalProgress(const CopyRequest& request)
        : request_(request), terminal_(::isatty(STDERR_FILENO) != 0) {}

    void rows(const std::string& batch, std::uint64_t written, std::uint64_t vehicles) override {
        if (!terminal_) return;
        std::string text = "Batch " + latin1_for_terminal(batch) + ": " + std::to_string(written) +
                           " vehicle rows";
        if (vehicles > 0) text += " of " + std::to_string(vehicles);
        // The line is padded to the widest one shown since the last wipe, so that a shorter text
        // leaves no tail of the former: after 40 characters, a text of 36 gets 4 spaces. The
        // carriage return is put in afterwards, so it does not count towards the width.
        shown_ = std::max(shown_, text.size());
        text.resize(shown_, ' ');
        text.insert(0, "\r");
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }

    void done(const SurveyCopied& survey) override {
        // Standard output and standard error may share one terminal, so the progress line has to
        // go before the survey's own line is printed.
        wipe();
        tally_.add(survey);
        print(stdout, copy_line(survey, request_));
    }

    // Does nothing when no progress is on show, so it can be called again at any time. Setting the
    // width back to 0 lets the next survey start with its own.
    void wipe() {
        if (shown_ == 0) return;
        const std::string blank = "\r" + std::string(shown_, ' ') + "\r";
        std::fwrite(blank.data(), 1, blank.size(), stderr);
        std::fflush(stderr);
        shown_ = 0;
    }

    const CopyTally& tally() const { return tally_; }

  private:
    const CopyRequest& request_;
    bool terminal_;
    std::size_t shown_ = 0;
    CopyTally tally_;
};

// usable() has made sure that one of the two targets is given. With --to-database the default
// folder is still passed along, and with --to-data-dir the address is a null string.
Step<DatabaseLocation> target_of(const CopyCommandLine& line) {
    const QString folder =
        line.is_set(line.to_data_dir) ? line.value(line.to_data_dir) : default_data_dir();
    auto where = database_location(
        folder, line.is_set(line.to_database) ? line.value(line.to_database) : QString());
    if (!where) return fail(told(ExitStatus::Failed, where.error().message()));
    return std::move(where).value();
}

}  // namespace

ExitStatus run_copy(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CopyCommandLine line;
    if (auto parsed = line.read([&line] { return line.usable(); }); !parsed) return parsed.error();
    const auto from = line.database();
    if (!from) return from.error();
    const auto to = target_of(line);
    if (!to) return to.error();
    const auto batches =
        line.arguments().isEmpty() ? chosen_surveys(line, *from) : given_batches(line);
    if (!batches) return batches.error();

    const CopyRequest request{*from, *to, *batches, line.is_set(line.move)};
    TerminalProgress progress(request);
    auto copied = copy_surveys(request, progress);
    // A copy that stops part way may leave its progress line standing, and the messages below
    // would be written over it.
    progress.wipe();
    if (!copied) print(stderr, copy_stop_message(copied.error()));
    const CopyTally& tally = progress.tally();
    print(stdout, tally.line(request.move));
    // A failure outranks a refusal: with one survey refused and another failing its check, the
    // status is Failed. Refused is left for a run that went through to its end.
    if (!copied || tally.check_failures > 0) return ExitStatus::Failed;
    return tally.refused() ? ExitStatus::Refused : ExitStatus::Done;
}

}  // namespace quarvo
