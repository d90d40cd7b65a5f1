#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include "app/commands.h"
#include "app/database_options.h"
#include "ui/download.h"

namespace quarvo {
namespace {

struct WindowCommandLine {
    WindowOptions defaults;
    QCommandLineParser parser;
    QCommandLineOption data_dir =
        data_dir_option(QStringLiteral("The folder of the database and radar.log."));
    QCommandLineOption port1{"port1", "The device behind \"Comm port #1\".", "DEVICE",
                             defaults.port1};
    QCommandLineOption port2{"port2", "The device behind \"Comm port #2\".", "DEVICE",
                             defaults.port2};
    QCommandLineOption database = database_option();

    WindowCommandLine() {
        // The manual page takes the headless commands from the "Headless commands" line.
        parser.setApplicationDescription(
            "Downloads a traffic survey from a radar speed sign and stores it in the survey "
            "database.\n"
            "Headless commands (each with its own --help): quarvo inspect FILE, quarvo import "
            "FILE, quarvo report BATCH.");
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
    WindowOptions options;
    options.data_dir = line.parser.value(line.data_dir);
    options.port1 = line.parser.value(line.port1);
    options.port2 = line.parser.value(line.port2);
    options.database_url = line.parser.value(line.database);
    Download window(options);
    window.show();
    return app.exec();
}

}  // namespace quarvo
