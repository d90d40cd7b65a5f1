#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/database_options.h"
#include "database/data_source.h"
#include "database/database_location.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "dump/capture.h"
#include "dump/header_check.h"
#include "dump/latin1.h"
#include "dump/operator.h"
#include "dump/survey_log.h"
#include "report/survey_figures.h"
#include "summary/summary.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// Exit statuses: stored; refused by a check or by the survey data; a database or file failure.
constexpr int stored_status = 0;
constexpr int refused_status = 1;
constexpr int failed_status = 2;

// Holds the import's messages until its outcome is known: a stored import tells its count
// first, which goes to standard output; anything else, the summary's words after the count
// included, goes to standard error.
class ImportOperator : public Operator {
  public:
    void tell(const std::string& text) override { told_.push_back(text); }
    void set_pointer(Pointer) override {}
    void print_all(bool stored) const {
        for (std::size_t i = 0; i < told_.size(); ++i)
            print(stored && i == 0 ? stdout : stderr, told_[i]);
    }

  private:
    std::vector<std::string> told_;
};

struct TextOption {
    const QCommandLineOption& option;
    const char* field;  // as the operator's message names it
};

// The survey's texts are Latin-1: a character beyond it would be stored as "?". The message for
// the first option that holds one, naming the field and the character; empty when none does.
QString unstorable_text(const QCommandLineParser& parser, std::initializer_list<TextOption> texts) {
    for (const TextOption& text : texts) {
        const QString character = first_outside_latin1(parser.value(text.option));
        if (!character.isEmpty())
            return QStringLiteral(
                       "The %1 holds \"%2\", which the survey database cannot keep. Use only "
                       "letters of Western European languages.")
                .arg(QLatin1String(text.field), character);
    }
    return {};
}

// A failure of the database before the import itself, which then stores nothing: its message
// ends as the import's own failures do.
int failed_before_import(const QString& message) {
    print(stderr, message + QLatin1Char(' ') + QLatin1String(nothing_stored_message));
    return failed_status;
}

// The options of the command, and the header they complete.
struct ImportCommandLine {
    QCommandLineParser parser;
    QCommandLineOption location{"location", "The survey location.", "TEXT"};
    QCommandLineOption direction{"direction", "The direction of traffic.", "TEXT"};
    QCommandLineOption zone{"zone", "The survey zone.", "TEXT"};
    QCommandLineOption posted{"posted", "The posted speed limit (default: as read from the dump).",
                              "TEXT"};
    QCommandLineOption trailer{"trailer", "The trailer letter of the batch number.", "LETTER",
                               QStringLiteral("A")};
    QCommandLineOption mode{"mode", "The radar mode, MPH or KPH (default: as stored).", "MPH|KPH"};
    QCommandLineOption data_dir = data_dir_option();
    QCommandLineOption database = database_option();

    ImportCommandLine() {
        parser.setApplicationDescription(
            "Finishes a saved survey dump as the reload does, fills its header from the options "
            "and stores it in the survey database with its summary, as \"Process Data To "
            "Database >>\" does.\nPrints the count of records added; other messages go to "
            "standard error.\nExit status: 0 stored, 1 refused (a header check, a duplicate "
            "batch number, a file that is no survey dump, unreadable survey data), 2 a database "
            "or file failure.");
        add_help_and_version(parser);
        parser.addPositionalArgument("import", "The command.");
        parser.addPositionalArgument("FILE", "A saved survey dump, such as radar.log.");
        parser.addOptions({location, direction, zone, posted, trailer, mode, data_dir, database});
    }

    // The status to end with when the arguments do not ask for an import; none when they do.
    std::optional<int> refusal(const QStringList& arguments) {
        if (!read_arguments(parser, arguments)) return failed_status;
        const QString mode_text = parser.value(mode);
        if (parser.positionalArguments().size() != 2 ||
            (parser.isSet(mode) && mode_text != QLatin1String("MPH") &&
             mode_text != QLatin1String("KPH"))) {
            std::fprintf(stderr,
                         "usage: quarvo import FILE --location TEXT --direction TEXT --zone TEXT "
                         "[--posted TEXT] [--trailer LETTER] [--mode MPH|KPH] [--data-dir DIR] "
                         "[--database URL]\n");
            return failed_status;
        }
        return given_text_refusal();
    }

    // A text that could not be stored as given is refused before anything is read or stored.
    std::optional<int> given_text_refusal() const {
        const QString unstorable = unstorable_text(parser, {{location, "survey location"},
                                                            {direction, "direction of traffic"},
                                                            {zone, "survey zone"},
                                                            {posted, "posted speed limit"},
                                                            {trailer, "trailer letter"}});
        if (!unstorable.isEmpty()) {
            print(stderr, unstorable);
            return refused_status;
        }
        if (auto refusal = trailer_refusal(to_latin1(parser.value(trailer)))) {
            print(stderr, *refusal);
            return refused_status;
        }
        return std::nullopt;
    }

    QString file() const { return parser.positionalArguments()[1]; }

    // The reload's finishing of the dump, then what the operator fills in.
    SurveyHeader finish(CaptureBuffer& buffer) const {
        SurveyHeader header;
        header.Trailer_code = to_latin1(parser.value(trailer));
        mark_capture_end(buffer);
        extract_survey_header(buffer, header);
        header.Input_Location = to_latin1(parser.value(location));
        header.Input_Direction = to_latin1(parser.value(direction));
        header.Input_Zone = to_latin1(parser.value(zone));
        if (parser.isSet(posted)) header.Input_Posted_Speed = to_latin1(parser.value(posted));
        return header;
    }
};

}  // namespace

int run_import(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ImportCommandLine line;
    if (auto status = line.refusal(app.arguments())) return *status;
    const QCommandLineParser& parser = line.parser;

    auto where = command_database(parser, line.data_dir, line.database);
    if (!where) return failed_before_import(where.error());
    auto read = read_survey_log(std::filesystem::path(line.file().toStdU16String()));
    if (!read) {
        print_utf8(stderr, read.error().message());
        return read.error().too_large ? refused_status : failed_status;
    }
    if (!holds_survey_header(*read)) {
        print(stderr, QStringLiteral("The file ") + line.file() +
                          QStringLiteral(" holds no survey header, so it is not a survey dump "
                                         "from the sign. Nothing was stored."));
        return refused_status;
    }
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
    if (parser.isSet(line.mode)) header.Combo1 = to_latin1(parser.value(line.mode));

    ImportOperator import_operator;
    SummaryStatus summarised = SummaryStatus::Failed;
    // The summary, then the figures kept for the site's history, in the import's transaction.
    const ImportOutcome imported =
        import_survey(header, buffer, *where, import_operator,
                      with_kept_figures(summary_step(header, Data1, summarised), header, buffer));
    import_operator.print_all(imported.status == ImportStatus::Stored);
    if (imported.status == ImportStatus::Refused) return refused_status;
    if (imported.status == ImportStatus::Failed) return failed_status;

    switch (summarised) {
        case SummaryStatus::Stored:
            return stored_status;
        case SummaryStatus::Refused:
            return refused_status;
        case SummaryStatus::Failed:
            return failed_status;
    }
    return failed_status;
}

}  // namespace quarvo
