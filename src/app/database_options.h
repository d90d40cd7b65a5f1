#pragma once

// The options that name the survey database, the same for every command that opens it.

#include <QCommandLineOption>

#include "ui/download.h"

namespace quarvo {

inline QCommandLineOption data_dir_option() {
    return QCommandLineOption("data-dir", "The folder of the database.", "DIR",
                              WindowOptions().data_dir);
}

inline QCommandLineOption database_option() {
    return QCommandLineOption(
        "database",
        "A PostgreSQL database instead of the file in the data folder, as "
        "postgresql://USER@HOST:PORT/DBNAME; the password comes from PGPASSWORD or the password "
        "file.",
        "URL");
}

}  // namespace quarvo
