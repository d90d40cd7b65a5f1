#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QStringList>

#include <optional>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/database_options.h"
#include "serial/port_devices.h"
#include "ui/window/download.h"

namespace quarvo {
namespace {

// No default for the ports: an option not given leaves the port to the device chosen in the window.
QCommandLineOption port_option(int port, const QString& standard) {
    return QCommandLineOption(
        QStringLiteral("port%1").arg(port),
        QStringLiteral("The device behind \"Comm port #%1\" for this run, instead of the one "
                       "chosen in the window (%2 when none is).")
            .arg(port)
            .arg(standard),
        QStringLiteral("DEVICE"));
}

// The options of Qt's own that the window takes (QGuiApplication's and QApplication's). Qt's
// parser lists them only from a GUI application, which needs a display, and --help-all needs none.
constexpr const char* qt_options_help =
    "\n"
    "Qt's options for the window:\n"
    "  -platform <NAME>       The window system: xcb (X11), wayland or offscreen.\n"
    "  -display <DISPLAY>     The X display to open the window on (xcb).\n"
    "  -platformtheme <NAME>  The desktop theme to follow, such as gtk3.\n"
    "  -style <STYLE>         The widget style, such as Fusion.\n"
    "  -stylesheet <FILE>     A Qt style sheet to draw the window with.\n"
    "  -reverse               Lay the window out from right to left.\n";

struct WindowCommandLine {
    WindowOptions defaults;
    QCommandLineParser parser;
    QCommandLineOption data_dir =
        data_dir_option(QStringLiteral("The folder of the database and radar.log."));
    QCommandLineOption port1 = port_option(1, defaults.port1);
    QCommandLineOption port2 = port_option(2, defaults.port2);
    QCommandLineOption database = database_option();
    QCommandLineOption help_all{QStringLiteral("help-all"),
                                QStringLiteral("Show this help and Qt's options for the window, "
                                               "and exit.")};

    WindowCommandLine() {
        // The manual page takes the headless commands from the "Headless commands" line.
        parser.setApplicationDescription(
            "Downloads a traffic survey from a radar speed sign and stores it in the survey "
            "database.\n"
            "Headless commands (each with its own --help): quarvo inspect FILE, quarvo import "
            "FILE, quarvo report BATCH, quarvo compare BATCH_BEFORE BATCH_AFTER, quarvo delete "
            "BATCH, quarvo summary BATCH, quarvo dump BATCH, quarvo edit BATCH, quarvo export "
            "BATCH, quarvo history --location TEXT, quarvo copy --all --to-database URL, quarvo "
            "serve.");
        add_help_and_version(parser);
        parser.addOptions({help_all, data_dir, database, port1, port2});
    }

    // Whether the line reads before the GUI takes its own options out of it; a line that does
    // not may still hold them (-platform).
    bool reads(int argc, char** argv) {
        QStringList arguments;
        for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        return parser.parse(arguments);
    }

    // --help and --version are answered without a display, as the headless commands are: on a
    // server, over a remote shell, or while the manual page is made from this text.
    bool asks_only_for_text() const {
        return parser.isSet("help") || parser.isSet(help_all) || parser.isSet("version");
    }

    // Ends the process when the line asks for text only.
    void answer_text() {
        if (parser.isSet(help_all))
            show_text_and_exit(help_text(parser) + QLatin1String(qt_options_help));
        answer_help_and_version(parser);
    }

    std::optional<QString> given(const QCommandLineOption& option) const {
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    }

    WindowOptions options() const {
        WindowOptions options;
        options.data_dir = parser.value(data_dir);
        const PortDevices devices = port_devices_at_start({given(port1), given(port2)});
        options.port1 = devices[0];
        options.port2 = devices[1];
        options.database_url = parser.value(database);
        return options;
    }
};

}  // namespace

int run_window(int argc, char** argv) {
    WindowCommandLine line;
    const bool read = line.reads(argc, argv);
    if (read && line.asks_only_for_text()) {
        QCoreApplication app(argc, argv);
        line.answer_text();
        return 0;
    }

    // A line that may be refused once the GUI has taken its options is told in our words alone:
    // Qt's chatter while the GUI starts ("QStandardPaths: XDG_RUNTIME_DIR not set") is held back
    // until the line reads. A failure to start the GUI at all is still told, in Qt's words.
    if (!read) QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    QApplication app(argc, argv);
    if (!read) {
        if (!line.parser.parse(QApplication::arguments())) {
            print(stderr, QCoreApplication::applicationName() + QLatin1String(": ") +
                              line.parser.errorText());
            return 1;
        }
        QLoggingCategory::setFilterRules(QString());
    }
    // A line with Qt's own options (-platform) asks for text only once QApplication took them.
    line.answer_text();
    Download window(line.options());
    window.show();
    return app.exec();
}

}  // namespace quarvo
