#pragma once

// Where the survey database lives: the SQLite file quarvo.db in the data folder, or a database on
// a PostgreSQL server named by a postgresql:// address (libpq's connection URI).

#include <QString>

#include <string>
#include <vector>

#include "base/result.h"
#include "database/database_failure.h"

namespace quarvo {

enum class Engine { SQLite, PostgreSQL };

// One server of a PostgreSQL address, tried in the order given.
struct ServerHost {
    // A name, an IP address (IPv6 without its brackets) or the folder of the server's socket;
    // empty for libpq's default.
    QString host;
    QString port;  // empty for libpq's default
};

// One option of the address after its database name, as given (decoded).
struct AddressOption {
    QString key;
    QString value;
};

struct DatabaseLocation {
    Engine engine = Engine::SQLite;
    QString data_dir;  // the data folder; also where radar.log lives
    QString file;      // SQLite: quarvo.db in the data folder
    // PostgreSQL, as libpq's keywords. No password: libpq takes it from PGPASSWORD or the
    // password file. Whatever is not given libpq takes from its defaults (PGHOST, PGUSER, a
    // service's entry).
    std::vector<ServerHost> hosts;
    QString user;
    QString database_name;
    std::vector<AddressOption> options;  // sslmode, options, service, ...
    // How long a writer waits for another program that holds the database for writing.
    int busy_timeout_ms = 10000;
    // PostgreSQL: how long the server may leave the connection unanswered before the operation
    // ends with a failure, so that a stalled server or network cannot hold an import for ever.
    int stall_timeout_ms = 30000;

    // The database as messages name it: the file path or the address, never a password.
    std::string describe() const;
    // PostgreSQL: the server as a message to its administrator names it ("db.office.example").
    std::string server() const;
    // The value of an option of the address; empty when it is not given.
    QString option(const char* key) const;
};

// The data folder when none is given: C:\quarvo on Windows, ~/quarvo elsewhere.
QString default_data_dir();

// From --data-dir and --database; an empty `database_url` means the SQLite file. A URL that
// carries a password is refused without showing it: passwords belong in PGPASSWORD or the
// password file, never on a command line. So is an option quarvo does not take, naming it.
Result<DatabaseLocation, DatabaseFailure> database_location(const QString& data_dir,
                                                            const QString& database_url = {});

}  // namespace quarvo
