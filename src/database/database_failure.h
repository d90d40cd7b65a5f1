#pragma once

// What the survey database reports when it cannot do what it was asked, in the operator's words.

#include <string>

class QSqlError;

namespace quarvo {

enum class DatabaseProblem {
    BadAddress,     // the database address given on the command line cannot be used
    CannotOpen,     // the file cannot be opened, or the server cannot be reached or refuses us
    NotADatabase,   // the file is damaged or is no database at all
    MissingSchema,  // a table or a field the system needs is not there
    ReadOnly,       // the database cannot be written to
    Busy,           // another program holds the database locked
    DiskFull,
    DiskError,       // reading or writing the disk failed
    ConnectionLost,  // the server went away in the middle of the work
    NoRow,           // there is no current row to change
    RowChanged,      // the row being changed was changed or removed by someone else meanwhile
    NotPermitted,    // the database account lacks a right; `detail` is the whole message
    Refused,         // the engine refused a value or a row (a constraint)
    Unreadable,  // a stored value that no survey holds (a text beyond Latin-1), named in `detail`
    Other,
};

struct DatabaseFailure {
    DatabaseProblem problem = DatabaseProblem::Other;
    // Which database: a file path or a postgresql:// address. Never holds a password.
    std::string place;
    // The engine's own words, or what is missing; may be empty.
    std::string detail;

    // One or two sentences for a message box, Latin-1.
    std::string message() const;
};

// The one table from an engine's error codes to a DatabaseProblem. `connection_open` tells a
// server that went away from other failures that carry no code.
DatabaseProblem classify_sqlite_error(const QSqlError& error);
DatabaseProblem classify_postgres_error(const QSqlError& error, bool connection_open);

// The engine's text of an error on one line, without the driver's own additions.
std::string engine_words(const QSqlError& error);

}  // namespace quarvo
