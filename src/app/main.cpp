#include <QCoreApplication>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <cstring>

#include "app/commands.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "base/application.h"
#include "dump/standard_error_aside.h"
#include "text/latin1_text.h"

namespace {

// Qt's own messages (its words about a desktop session or a GUI platform, a driver retelling a
// failure: "Unable to free statement") mean nothing to whoever runs a headless command, and would
// mix with its messages on standard error: every failure it can meet is told in its own words.
// So Qt says nothing unless QT_LOGGING_RULES asks for some of it, which then comes escaped, as
// the commands' own messages do; and what libpq and libxlsxwriter would write there in their own
// words (a notice while connecting, a failure to put a workbook together) goes nowhere.
void escaped_qt_message(QtMsgType, const QMessageLogContext&, const QString& message) {
    quarvo::print(stderr, message);
}

using Command = quarvo::ExitStatus (*)(int, char**);

int headless(Command command, int argc, char** argv) {
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    qInstallMessageHandler(escaped_qt_message);
    quarvo::put_library_words_aside();
    return quarvo::exit_code(command(argc, argv));
}

}  // namespace

int main(int argc, char** argv) {
    // What --version names, and the title of every window and message box.
    QCoreApplication::setApplicationName(quarvo::from_latin1(quarvo::application_name));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUARVO_VERSION));
    // A headless command never needs a display, so it is chosen before any GUI object exists.
    const char* command = argc >= 2 ? argv[1] : "";
    if (std::strcmp(command, "inspect") == 0) return headless(quarvo::run_inspect, argc, argv);
    if (std::strcmp(command, "import") == 0) return headless(quarvo::run_import, argc, argv);
    if (std::strcmp(command, "report") == 0) return headless(quarvo::run_report, argc, argv);
    if (std::strcmp(command, "delete") == 0) return headless(quarvo::run_delete, argc, argv);
    if (std::strcmp(command, "summary") == 0) return headless(quarvo::run_summary, argc, argv);
    if (std::strcmp(command, "compare") == 0) return headless(quarvo::run_compare, argc, argv);
    if (std::strcmp(command, "dump") == 0) return headless(quarvo::run_dump, argc, argv);
    if (std::strcmp(command, "edit") == 0) return headless(quarvo::run_edit, argc, argv);
    if (std::strcmp(command, "export") == 0) return headless(quarvo::run_export, argc, argv);
    if (std::strcmp(command, "history") == 0) return headless(quarvo::run_history, argc, argv);
    if (std::strcmp(command, "copy") == 0) return headless(quarvo::run_copy, argc, argv);
    if (std::strcmp(command, "serve") == 0) return headless(quarvo::run_serve, argc, argv);
    return quarvo::run_window(argc, argv);
}
