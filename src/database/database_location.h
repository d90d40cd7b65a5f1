#pragma once

// Where the survey database lives: the SQLite file quarvo.db in the data folder, or a database on
// a PostgreSQL server named by a postgresql:// address.

#include <QString>

#include <string>

#include "database/database_failure.h"
#include "dump/result.h"

namespace quarvo {

enum class Engine { SQLite, PostgreSQL };

struct DatabaseLocation {
    Engine engine = Engine::SQLite;
    QString data_dir;  // the data folder; also where radar.log lives
    QString file;      // SQLite: quarvo.db in the data folder
    // PostgreSQL. No password: libpq takes it from PGPASSWORD or the password file.
    QString host;
    int port = 5432;
    QString user;
    QString database_name;
    // How long a writer waits for another program that holds the database for writing.
    int busy_timeout_ms = 10000;
    // PostgreSQL: how long the server may leave the connection unanswered before the operation
    // ends with a failure, so that a stalled server or network cannot hold an import for ever.
    int stall_timeout_ms = 30000;

    // The database as messages name it: the file path or the address, never a password.
    std::string describe() const;
};

// The data folder when none is given: C:\quarvo on Windows, ~/quarvo elsewhere.
QString default_data_dir();

// From --data-dir and --database; an empty `database_url` means the SQLite file. A URL that
// carries a password is refused without showing it: passwords belong in PGPASSWORD or the
// password file, never on a command line.
Result<DatabaseLocation, DatabaseFailure> database_location(const QString& data_dir,
                                                            const QString& database_url = {});

}  // namespace quarvo
