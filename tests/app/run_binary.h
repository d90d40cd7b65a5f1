#pragma once

// Runs the built quarvo binary the way a script would, and collects what it printed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <string>

#include "tests/test_paths.h"

namespace quarvo::testing_support {

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

// Without a display; without_platform also drops QT_QPA_PLATFORM and XDG_RUNTIME_DIR, as on a
// plain terminal of a server or a remote shell.
inline Run run_program(const QString& program, const QStringList& arguments,
                       int timeout_ms = 120000, bool without_platform = false) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));  // headless commands must not need one
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (without_platform) {
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    }
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(timeout_ms)) return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

inline Run run_quarvo(const QStringList& arguments, int timeout_ms = 120000,
                      bool without_platform = false) {
    return run_program(QString::fromStdString(test_path("QUARVO_BINARY")), arguments, timeout_ms,
                       without_platform);
}

}  // namespace quarvo::testing_support
