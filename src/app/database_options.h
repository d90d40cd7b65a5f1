#pragma once

// The options that name the survey database, the same for the window and every command that opens
// it.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QString>

#include "base/result.h"
#include "database/database_location.h"
#include "text/latin1_text.h"

namespace quarvo {

inline QCommandLineOption data_dir_option(
    const QString& description = QStringLiteral("The folder of the database.")) {
    return QCommandLineOption("data-dir", description, "DIR", default_data_dir());
}

inline QCommandLineOption database_option() {
    return QCommandLineOption(
        "database",
        "A PostgreSQL database instead of the SQLite file quarvo.db in the data folder, as "
        "libpq's connection URI postgresql://USER@HOST:PORT/DBNAME?OPTION=VALUE&..., which may "
        "list several hosts and take sslmode, sslrootcert, target_session_attrs, service and "
        "other options; the password comes from PGPASSWORD or the password file, never from the "
        "address.",
        "URL");
}

// The survey database that a command's --data-dir and --database name, or why they name none, in
// the operator's words. An empty --data-dir names no folder: Qt would take the current folder for
// it, with a warning of its own on standard error.
inline Result<DatabaseLocation, QString> command_database(const QCommandLineParser& parser,
                                                          const QCommandLineOption& data_dir,
                                                          const QCommandLineOption& database) {
    const QString folder = parser.value(data_dir);
    if (folder.isEmpty())
        return fail(
            QStringLiteral("The data folder given with --data-dir is empty. Give the folder "
                           "of the survey database, such as %1.")
                .arg(QDir::toNativeSeparators(default_data_dir())));
    auto where = database_location(folder, parser.value(database));
    if (!where) return fail(from_latin1(where.error().message()));
    return *where;
}

}  // namespace quarvo
