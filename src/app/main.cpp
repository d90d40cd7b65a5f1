#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <cstring>

#include "app/commands.h"
#include "dump/application.h"

namespace {

QtMessageHandler qt_handler = nullptr;

// Qt's own words about a desktop session and a GUI platform (no XDG_RUNTIME_DIR on a server or
// in a remote shell, the offscreen platform that paints a PDF) mean nothing to whoever runs a
// headless command, and would mix with its messages on standard error.
void without_platform_warnings(QtMsgType type, const QMessageLogContext& context,
                               const QString& message) {
    const bool platform =
        (context.category != nullptr && std::strncmp(context.category, "qt.qpa", 6) == 0) ||
        message.startsWith(QLatin1String("QStandardPaths: "));
    if (platform && type != QtFatalMsg) return;
    qt_handler(type, context, message);
}

using Command = int (*)(int, char**);

int headless(Command command, int argc, char** argv) {
    qt_handler = qInstallMessageHandler(without_platform_warnings);
    return command(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    // What --version names, and the title of every window and message box.
    QCoreApplication::setApplicationName(QString::fromLatin1(
        quarvo::application_name.data(), static_cast<qsizetype>(quarvo::application_name.size())));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUARVO_VERSION));
    // A headless command never needs a display, so it is chosen before any GUI object exists.
    const char* command = argc >= 2 ? argv[1] : "";
    if (std::strcmp(command, "inspect") == 0) return headless(quarvo::run_inspect, argc, argv);
    if (std::strcmp(command, "import") == 0) return headless(quarvo::run_import, argc, argv);
    if (std::strcmp(command, "report") == 0) return headless(quarvo::run_report, argc, argv);
    if (std::strcmp(command, "delete") == 0) return headless(quarvo::run_delete, argc, argv);
    if (std::strcmp(command, "summary") == 0) return headless(quarvo::run_summary, argc, argv);
    if (std::strcmp(command, "compare") == 0) return headless(quarvo::run_compare, argc, argv);
    if (std::strcmp(command, "export") == 0) return headless(quarvo::run_export, argc, argv);
    return quarvo::run_window(argc, argv);
}
