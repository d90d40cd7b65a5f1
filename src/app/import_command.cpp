#include <QCommandLineOption>
#include <QCoreApplication>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "app/text_options.h"
#include "base/operator.h"
#include "database/data_source.h"
#include "database/database_location.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "dump/capture.h"
#include "dump/capture_origin.h"
#include "dump/header_check.h"
#include "dump/survey_log.h"
#include "dump/text_escapes.h"
#include "store/store_survey.h"
#include "summary/summary.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// Holds the import's messages until its outcome is known: a stored import tells its count
// first, which goes to standard output, and then, on standard error, what it stored the survey
// with (`stored_with`); anything else, the summary's words after the count included, goes to
// standard error.
class ImportOperator : public Operator {
  public:
    // Whether a dump stored already under another batch is stored again (--again).
    explicit ImportOperator(bool again) : again_(again) {}
    void tell(const std::string& text) override { told_.push_back(text); }
    bool ask(const std::string&) override { return again_; }
    void set_pointer(Pointer) override {}
    void print_all(bool stored, const std::string& stored_with) const {
        for (std::size_t i = 0; i < told_.size(); ++i) {
            print(stored && i == 0 ? stdout : stderr, told_[i]);
            if (stored && i == 0) print(stderr, stored_with);
        }
    }

  private:
    bool again_;
    std::vector<std::string> told_;
};

// Why the same dump was not stored twice, and how it would be.
void print_stored_already(const QString& file, const std::vector<std::string>& stored_as,
                          const std::string& batch) {
    print(stderr, QStringLiteral("The dump ") + file + QStringLiteral(" is already stored as ") +
                      from_latin1(batches_words(stored_as) +
                                  ", so nothing was stored; give --again to store it again as " +
                                  batch + "."));
}

// A failure of the database before the import itself, which then stores nothing: its message
// ends as the import's own failures do.
ExitStatus failed_before_import(const QString& message) {
    return told(ExitStatus::Failed,
                message + QLatin1Char(' ') + QLatin1String(nothing_stored_message));
}

constexpr CommandText command_text{
    .command = "import",
    .description =
        "Finishes a saved survey dump as the reload does, fills its header from the options and "
        "stores it in the survey database with its summary, as \"Process Data To Database >>\" "
        "does, with the dump itself kept as the survey's raw dump.\n"
        "Prints the count of records added, then on standard error the radar mode and posted "
        "speed limit it was stored with; other messages go to standard error.\n"
        "A dump that is stored already under another batch number (the same finished bytes) is "
        "refused, naming that batch, unless --again is given: stored twice, its vehicles would "
        "count twice.\n"
        "Exit status: 0 stored, 1 refused (a header check, a duplicate batch number, a dump "
        "stored already, a file that is no survey dump, unreadable survey data), 2 a database or "
        "file failure.",
    .usage =
        "quarvo import FILE --location TEXT --direction TEXT --zone TEXT [--posted TEXT] "
        "[--trailer LETTER] [--mode MPH|KPH] [--again] [--data-dir DIR] [--database URL]"};

// The options of the command, and the header they complete.
struct ImportCommandLine : CommandLine {
    QCommandLineOption location{"location", "The survey location.", "TEXT"};
    QCommandLineOption direction{"direction", "The direction of traffic.", "TEXT"};
    QCommandLineOption zone{"zone", "The survey zone.", "TEXT"};
    QCommandLineOption posted{"posted", "The posted speed limit (default: as read from the dump).",
                              "TEXT"};
    QCommandLineOption trailer{"trailer", "The trailer letter of the batch number.", "LETTER",
                               QStringLiteral("A")};
    QCommandLineOption mode{
        "mode", "The radar mode, MPH or KPH (default: the mode of the last import).", "MPH|KPH"};
    QCommandLineOption again{"again",
                             "Store the dump even when it is stored already under another batch "
                             "number: the same download, whose vehicles then count twice."};

    ImportCommandLine() : CommandLine(command_text) {
        add_argument("FILE", "A saved survey dump, such as radar.log.");
        add_options({location, direction, zone, posted, trailer, mode, again});
        add_database_options();
    }

    // A text that could not be stored as given, or a mode that is neither of the two, is refused
    // before anything is read or stored.
    Step<Done> storable_texts() const {
        const QString unstorable = unstorable_text(parser(), {{location, "survey location"},
                                                              {direction, "direction of traffic"},
                                                              {zone, "survey zone"},
                                                              {posted, "posted speed limit"}});
        if (!unstorable.isEmpty()) return fail(told(ExitStatus::Refused, unstorable));
        if (const QString refusal = trailer_option_refusal(parser(), trailer); !refusal.isEmpty())
            return fail(told(ExitStatus::Refused, refusal));
        if (const QString refusal = unstorable_text(parser(), {{mode, "radar mode"}});
            !refusal.isEmpty())
            return fail(told(ExitStatus::Refused, refusal));
        if (is_set(mode))
            if (auto refusal = radar_mode_refusal(to_latin1(value(mode))))
                return fail(told(ExitStatus::Refused, *refusal));
        return Done{};
    }

    QString file() const { return argument(0); }

    // The reload's finishing of the dump, then what the operator fills in.
    SurveyHeader finish(CaptureBuffer& buffer) const {
        SurveyHeader header;
        header.Trailer_code = to_latin1(value(trailer));
        mark_capture_end(buffer);
        extract_survey_header(buffer, header);
        header.Input_Location = to_latin1(value(location));
        header.Input_Direction = to_latin1(value(direction));
        header.Input_Zone = to_latin1(value(zone));
        if (is_set(posted)) header.Input_Posted_Speed = to_latin1(value(posted));
        return header;
    }
};

}  // namespace

ExitStatus run_import(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ImportCommandLine line;
    if (auto parsed = line.read(); !parsed) return parsed.error();
    if (auto texts = line.storable_texts(); !texts) return texts.error();

    auto where = line.database_named();
    if (!where) return failed_before_import(where.error());
    auto read = read_survey_log(std::filesystem::path(line.file().toStdU16String()));
    // Where the dump came from and when, kept with it.
    const CaptureOrigin origin{to_latin1(QFileInfo(line.file()).absoluteFilePath()),
                               utc_timestamp(std::chrono::system_clock::now()), EarlyEnd::None};
    if (!read) {
        print_utf8(stderr, read.error().message());
        return read.error().too_large ? ExitStatus::Refused : ExitStatus::Failed;
    }
    if (!holds_survey_header(*read))
        return told(ExitStatus::Refused,
                    QStringLiteral("The file ") + line.file() +
                        QStringLiteral(" holds no survey header, so it is not a survey dump "
                                       "from the sign. Nothing was stored."));
    CaptureBuffer buffer = std::move(*read);
    SurveyHeader header = line.finish(buffer);

    // The window's load: the database as at the first start, and its two data sources.
    if (auto prepared = prepare_database(*where); !prepared)
        return failed_before_import(from_latin1(prepared.error().message()));
    DataSource Data7(*where, QStringLiteral("Radar"));
    Data7.bind(
        "Radar_Mode", [&](const std::string& text) { header.Combo1 = text; },
        [&] { return header.Combo1; });
    std::map<std::string, std::string> hidden_labels;
    DataSource Data1(*where, QStringLiteral("Summary"));
    for (const char* field : summary_fields)
        Data1.bind(
            field, [&, field](const std::string& text) { hidden_labels[field] = text; },
            [&, field] { return hidden_labels[field]; });
    for (DataSource* source : {&Data7, &Data1}) {
        if (auto opened = source->open(); !opened)
            return failed_before_import(from_latin1(opened.error().message()));
    }
    if (line.is_set(line.mode)) header.Combo1 = to_latin1(line.value(line.mode));

    ImportOperator import_operator(line.is_set(line.again));
    // As the window stores it: the summary, then the figures kept for the site's history, in the
    // import's transaction.
    const StoreOutcome stored =
        store_survey(header, buffer, origin, *where, Data1, import_operator);
    const ImportOutcome& imported = stored.import;
    // Without --mode the mode of the last import was used: the operator hears which.
    import_operator.print_all(imported.status == ImportStatus::Stored,
                              "Batch " + header.Input_Batch_Number + " stored in " + header.Combo1 +
                                  " with a posted speed limit of " + header.Input_Posted_Speed +
                                  ".");
    if (!imported.stored_as.empty())
        print_stored_already(line.file(), imported.stored_as, header.Input_Batch_Number);
    if (imported.status == ImportStatus::Refused) return ExitStatus::Refused;
    if (imported.status == ImportStatus::Failed) return ExitStatus::Failed;

    switch (stored.summary) {
        case SummaryStatus::Stored:
            return ExitStatus::Done;
        case SummaryStatus::Refused:
            return ExitStatus::Refused;
        case SummaryStatus::Failed:
            return ExitStatus::Failed;
    }
    return ExitStatus::Failed;
}

}  // namespace quarvo
