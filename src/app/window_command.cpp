#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include "app/commands.h"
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
        "quarvo report BATCH, quarvo delete BATCH, quarvo summary BATCH.");
    parser.addHelpOption();
    parser.addVersionOption();
    WindowOptions defaults;
    QCommandLineOption data_dir("data-dir", "The folder of the database and radar.log.", "DIR",
                                defaults.data_dir);
    QCommandLineOption port1("port1", "The device behind \"Comm port #1\".", "DEVICE",
                             defaults.port1);
    QCommandLineOption port2("port2", "The device behind \"Comm port #2\".", "DEVICE",
                             defaults.port2);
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
    options.port1 = parser.value(port1);
    options.port2 = parser.value(port2);
    options.database_url = parser.value(database);
    Download window(options);
    window.show();
    return app.exec();
}

}  // namespace quarvo
