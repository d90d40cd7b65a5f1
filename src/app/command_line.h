#pragma once

// The first step of every headless command: its arguments read, --help and --version answered.
// The window answers them with the same words.

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "app/console.h"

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

}  // namespace quarvo
