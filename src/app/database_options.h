#pragma once

// The options that name the survey database, the same for the window and every command that opens
// it.

#include <QCommandLineOption>
#include <QString>

#include "database/database_location.h"

namespace quarvo {

inline QCommandLineOption data_dir_option(
    const QString& description = QStringLiteral("The folder of the database.")) {
    return QCommandLineOption("data-dir", description, "DIR", default_data_dir());
}

inline QCommandLineOption database_option() {
    return QCommandLineOption(
        "database",
        "A PostgreSQL database instead of the SQLite file quarvo.db in the data folder, as "
        "postgresql://USER@HOST:PORT/DBNAME; the password comes from PGPASSWORD or the password "
        "file, never from the address.",
        "URL");
}

}  // namespace quarvo
