#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <optional>

#include "app/commands.h"
#include "app/database_options.h"
#include "serial/port_devices.h"
#include "ui/download.h"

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

struct WindowCommandLine {
    WindowOptions defaults;
    QCommandLineParser parser;
    QCommandLineOption data_dir =
        data_dir_option(QStringLiteral("The folder of the database and radar.log."));
    QCommandLineOption port1 = port_option(1, defaults.port1);
    QCommandLineOption port2 = port_option(2, defaults.port2);
    QCommandLineOption database = database_option();

    WindowCommandLine() {
        // The manual page takes the headless commands from the "Headless commands" line.
        parser.setApplicationDescription(
            "Downloads a traffic survey from a radar speed sign and stores it in the survey "
            "database.\n"
            "Headless commands (each with its own --help): quarvo inspect FILE, quarvo import "
            "FILE, quarvo report BATCH, quarvo compare BATCH_BEFORE BATCH_AFTER, quarvo delete "
            "BATCH, quarvo summary BATCH.");
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOptions({data_dir, database, port1, port2});
    }

    // --help and --version are answered without a display, as the headless commands are: on a
    // server, over a remote shell, or while the manual page is made from this text.
    bool asks_only_for_text(int argc, char** argv) {
        QStringList arguments;
        for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        // A line that does not parse here may still hold the GUI's own options (-platform).
        return parser.parse(arguments) &&
               (parser.isSet("help") || parser.isSet("help-all") || parser.isSet("version"));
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
    if (line.asks_only_for_text(argc, argv)) {
        QCoreApplication app(argc, argv);
        line.parser.process(app);  // prints the text and ends the process
        return 0;
    }

    QApplication app(argc, argv);
    line.parser.process(app);
    Download window(line.options());
    window.show();
    return app.exec();
}

}  // namespace quarvo
