#pragma once

// The first step of every headless command: its arguments read, --help and --version answered.

#include <QCommandLineParser>
#include <QStringList>

#include "app/console.h"

namespace quarvo {

// False, after the parser's complaint on standard error, when the arguments cannot be read;
// --help and --version print their text and end the process.
inline bool read_arguments(QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.parse(arguments)) {
        print(stderr, parser.errorText());
        return false;
    }
    if (parser.isSet("help")) parser.showHelp(0);
    if (parser.isSet("version")) parser.showVersion();
    return true;
}

}  // namespace quarvo
