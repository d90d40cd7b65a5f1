#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include "app/commands.h"
#include "app/database_options.h"
#include "database/latin1_text.h"
#include "dump/application.h"
#include "ui/download.h"

namespace quarvo {

int run_window(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(from_latin1(application_name));
    QApplication::setApplicationVersion(QStringLiteral(QUARVO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Downloads a traffic survey from a radar speed sign and stores it in the survey database.\n"
        "Headless commands (each with its own --help): quarvo inspect FILE, quarvo import FILE, "
        "quarvo report BATCH.");
    parser.addHelpOption();
    parser.addVersionOption();
    WindowOptions defaults;
    const QCommandLineOption data_dir =
        data_dir_option(QStringLiteral("The folder of the database and radar.log."));
    QCommandLineOption port1("port1", "The device behind \"Comm port #1\".", "DEVICE",
                             defaults.port1);
    QCommandLineOption port2("port2", "The device behind \"Comm port #2\".", "DEVICE",
                             defaults.port2);
    const QCommandLineOption database = database_option();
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
