#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <optional>

#include "app/commands.h"
#include "serial/port_devices.h"
#include "ui/download.h"

namespace quarvo {

int run_window(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(application_title());
    QApplication::setApplicationVersion(QStringLiteral(QUARVO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Downloads a traffic survey from a radar speed sign and stores it in the survey database.\n"
        "Headless commands (each with its own --help): quarvo inspect FILE, quarvo import FILE, "
        "quarvo report BATCH.");
    parser.addHelpOption();
    parser.addVersionOption();
    WindowOptions defaults;
    QCommandLineOption data_dir("data-dir", "The folder of the database and radar.log.", "DIR",
                                defaults.data_dir);
    // No default value: an option not given leaves the port to the device chosen in the window.
    QCommandLineOption port1("port1",
                             "The device behind \"Comm port #1\" for this run, instead of the one "
                             "chosen in the window (" +
                                 defaults.port1 + " when none is).",
                             "DEVICE");
    QCommandLineOption port2("port2",
                             "The device behind \"Comm port #2\" for this run, instead of the one "
                             "chosen in the window (" +
                                 defaults.port2 + " when none is).",
                             "DEVICE");
    QCommandLineOption database(
        "database",
        "A postgresql://USER@HOST:PORT/DBNAME address to store the surveys on a PostgreSQL server "
        "instead of the SQLite file quarvo.db in the data folder. The password comes from "
        "PGPASSWORD or the password file, never from the address.",
        "URL");
    parser.addOptions({data_dir, database, port1, port2});
    parser.process(app);

    WindowOptions options;
    options.data_dir = parser.value(data_dir);
    const auto given = [&](const QCommandLineOption& option) {
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    };
    const PortDevices devices = port_devices_at_start({given(port1), given(port2)});
    options.port1 = devices[0];
    options.port2 = devices[1];
    options.database_url = parser.value(database);
    Download window(options);
    window.show();
    return app.exec();
}

}  // namespace quarvo
