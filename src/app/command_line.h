#pragma once

// The first step of every headless command: its arguments read, --help and --version answered,
// the usage line printed when the arguments are not the command's, and the batch numbers and the
// survey database they name (CommandLine, below). The window answers --help and --version with
// the same words.

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "app/console.h"
#include "app/exit_status.h"
#include "base/result.h"
#include "database/database_location.h"

namespace quarvo {

// In place of Qt's addHelpOption() and addVersionOption(), which describe them in Qt's words
// ("Displays help on commandline options.").
inline void add_help_and_version(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(
        {
#ifdef Q_OS_WIN
            QStringLiteral("?"),
#endif
            QStringLiteral("h"), QStringLiteral("help")},
        QStringLiteral("Show this help and exit.")));
    parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                        QStringLiteral("Show the version and exit.")));
}

// The parser's help, its usage line naming the program as the application's name ("quarvo")
// rather than by the path it was started with ("./build/quarvo").
inline QString help_text(const QCommandLineParser& parser) {
    QString text = parser.helpText();
    const QString usage = QStringLiteral("Usage: ");
    const QString started_as = QCoreApplication::arguments().value(0);
    if (!started_as.isEmpty() && text.startsWith(usage + started_as))
        text.replace(usage.size(), started_as.size(), QCoreApplication::applicationName());
    return text;
}

// Prints the text on standard output and ends the process with status 0, as Qt's showHelp().
[[noreturn]] inline void show_text_and_exit(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::exit(0);
}

// --help and --version, when given, print their text and end the process.
inline void answer_help_and_version(QCommandLineParser& parser) {
    if (parser.isSet(QStringLiteral("help"))) show_text_and_exit(help_text(parser));
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
}

// False, after the parser's complaint on standard error, when the arguments cannot be read;
// --help and --version print their text and end the process.
inline bool read_arguments(QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.parse(arguments)) {
        print(stderr, parser.errorText());
        return false;
    }
    answer_help_and_version(parser);
    return true;
}

// Painting a PDF needs a GUI platform, and a headless command must not need a display: the
// offscreen platform, unless QT_QPA_PLATFORM chooses another. Called before the application is
// made.
inline void paint_offscreen_unless_chosen() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// What a headless command's line says of it: its name, as its first argument ("summary"); its
// description, which --help shows; and its usage, printed on standard error after "usage: " when
// the arguments are not the command's.
struct CommandText {
    const char* command;
    const char* description;
    const char* usage;
};

// The preamble of a headless command, in the order its steps run; each step that fails has told
// why on standard error and gives the status to end with. A command of a few options uses it as
// it is; one of many derives its own line from it that holds them (ReportCommandLine).
//
//     constexpr CommandText command_text{
//         .command = "summary",
//         .description = "Computes the summary of a stored batch again, ...",
//         .usage = "quarvo summary BATCH [--data-dir DIR] [--database URL]"};
//
//     ExitStatus run_summary(int argc, char** argv) {
//         QCoreApplication app(argc, argv);
//         CommandLine line(command_text);
//         line.add_argument("BATCH", "The batch number, such as 060901-A.");
//         line.add_database_options();
//         if (auto parsed = line.read(); !parsed) return parsed.error();
//         const auto batch = line.batch(0);
//         if (!batch) return batch.error();
//         const auto where = line.database();
//         if (!where) return where.error();
//         ... the command's own steps, each ending with an ExitStatus
//     }
class CommandLine {
  public:
    // The description, --help and --version, and the command's name as the first positional
    // argument.
    explicit CommandLine(const CommandText& text);

    // A positional argument after the command's name; the line must give each one added.
    void add_argument(const QString& name, const QString& description);
    // Any number of positional arguments after those added, shown as `syntax` ("[BATCH...]").
    void add_arguments(const QString& name, const QString& description, const QString& syntax);
    void add_options(const QList<QCommandLineOption>& options);
    // Options whose value names a file to write: one given as "" names none, and the line is
    // refused with the usage line.
    void add_file_options(const QList<QCommandLineOption>& options);
    // --data-dir and --database, which --help lists after the options added before.
    void add_database_options();

    // The arguments of the application (which must exist) read: --help and --version print
    // their text and end the process. A line that cannot be read fails with the parser's
    // complaint, one without the arguments added, one that gives a file option as "", or one
    // that `usable` finds wanting, with the usage line.
    Step<Done> read(const std::function<bool()>& usable = {});

    const QCommandLineParser& parser() const { return parser_; }
    bool is_set(const QCommandLineOption& option) const { return parser_.isSet(option); }
    QString value(const QCommandLineOption& option) const { return parser_.value(option); }
    // Given, but as "": no file, no value.
    bool given_empty(const QCommandLineOption& option) const {
        return parser_.isSet(option) && parser_.value(option).isEmpty();
    }

    // The positional argument `index` (from 0) after the command's name, as given.
    QString argument(qsizetype index) const;
    // Every positional argument after the command's name, as given.
    QStringList arguments() const { return parser_.positionalArguments().mid(1); }
    // The positional argument `index` as a batch number; refused when no survey can be stored
    // under it (batch_argument).
    Step<std::string> batch(qsizetype index) const;
    // The survey database that --data-dir and --database name, or why they name none, in the
    // operator's words and not told yet, for a command that tells it in its own way.
    Result<DatabaseLocation, QString> database_named() const;
    // The same, told when there is none.
    Step<DatabaseLocation> database() const;

  private:
    QCommandLineParser parser_;
    const char* usage_;
    qsizetype arguments_ = 1;      // the positional arguments, the command's name first
    bool more_arguments_ = false;  // and any number after them
    QList<QCommandLineOption> file_options_;
    std::optional<QCommandLineOption> data_dir_;
    std::optional<QCommandLineOption> database_;
};

}  // namespace quarvo
