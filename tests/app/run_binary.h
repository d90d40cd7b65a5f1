#pragma once

// Runs the built quarvo binary the way a script would, and collects what it printed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <string>

namespace quarvo::testing_support {

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

inline Run run_quarvo(const QStringList& arguments, int timeout_ms = 120000) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));  // headless commands must not need one
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUARVO_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(timeout_ms)) return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace quarvo::testing_support
