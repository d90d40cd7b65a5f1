#include "database/database_failure.h"
#include "text/latin1_text.h"

#include <QRegularExpression>
#include <QSqlError>

namespace quarvo {
namespace {

std::string with_detail(std::string sentence, const std::string& detail) {
    if (!detail.empty()) sentence += " (" + detail + ")";
    return sentence + ".";
}

}  // namespace

std::string DatabaseFailure::message() const {
    const std::string database = "The survey database " + place;
    switch (problem) {
        case DatabaseProblem::BadAddress:
            return with_detail("The database address cannot be used", detail);
        case DatabaseProblem::CannotOpen:
            return with_detail(database + " cannot be opened", detail);
        case DatabaseProblem::NotADatabase:
            return with_detail(database + " is damaged or is not a survey database", detail);
        case DatabaseProblem::MissingSchema:
            return database + " lacks " + detail + ".";
        case DatabaseProblem::ReadOnly:
            return with_detail(database + " is read-only, so nothing can be stored in it", detail);
        case DatabaseProblem::Busy:
            return database +
                   " is in use by another program. Wait until it has finished and try again.";
        case DatabaseProblem::DiskFull:
            return "The disk of the survey database " + place +
                   " is full. Make room and try again.";
        case DatabaseProblem::DiskError:
            return with_detail(database + " cannot be read or written on its disk", detail);
        case DatabaseProblem::ConnectionLost:
            return with_detail("The connection to the survey database " + place + " was lost",
                               detail);
        case DatabaseProblem::NoRow:
            return database + " has no row in " + detail + ".";
        case DatabaseProblem::RowChanged:
            return database + ": " + detail +
                   " was changed by another program at the same time. Try again.";
        case DatabaseProblem::NotPermitted:
            return detail;
        case DatabaseProblem::Refused:
            return with_detail(database + " refused to store the data", detail);
        case DatabaseProblem::Unreadable:
            return database + " holds " + detail +
                   ", which no survey of quarvo holds, so it cannot be read as stored.";
        case DatabaseProblem::Other:
            break;
    }
    return with_detail(database + " reported an error", detail);
}

DatabaseProblem classify_sqlite_error(const QSqlError& error) {
    bool numeric = false;
    // Qt reports SQLite's extended result codes; the primary code is the low byte.
    const int extended = error.nativeErrorCode().toInt(&numeric);
    if (!numeric) return DatabaseProblem::Other;
    // SQLITE_IOERR_SHMSIZE: the write-ahead log's shared-memory file could not grow, which on a
    // disk with no room left is the first thing to fail.
    if (extended == (10 | (19 << 8))) return DatabaseProblem::DiskFull;
    const int code = extended & 0xff;
    switch (code) {
        case 5:  // SQLITE_BUSY
        case 6:  // SQLITE_LOCKED
            return DatabaseProblem::Busy;
        case 8:
            return DatabaseProblem::ReadOnly;  // SQLITE_READONLY
        case 10:
            return DatabaseProblem::DiskError;  // SQLITE_IOERR
        case 11:                                // SQLITE_CORRUPT
        case 26:
            return DatabaseProblem::NotADatabase;  // SQLITE_NOTADB
        case 13:
            return DatabaseProblem::DiskFull;  // SQLITE_FULL
        case 14:
            return DatabaseProblem::CannotOpen;  // SQLITE_CANTOPEN
        case 19:
            return DatabaseProblem::Refused;  // SQLITE_CONSTRAINT
        case 1: {                             // SQLITE_ERROR
            const QString text = error.databaseText();
            if (text.startsWith(QLatin1String("no such table")) ||
                text.startsWith(QLatin1String("no such column")) ||
                text.contains(QLatin1String("has no column named")))
                return DatabaseProblem::MissingSchema;
            return DatabaseProblem::Other;
        }
        default:
            return DatabaseProblem::Other;
    }
}

DatabaseProblem classify_postgres_error(const QSqlError& error, bool connection_open) {
    const QString state = error.nativeErrorCode();
    if (state.isEmpty())
        return connection_open ? DatabaseProblem::Other : DatabaseProblem::ConnectionLost;
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return DatabaseProblem::ConnectionLost;
    if (state == QLatin1String("53100")) return DatabaseProblem::DiskFull;
    if (state.startsWith(QLatin1String("58"))) return DatabaseProblem::DiskError;
    if (state == QLatin1String("25006")) return DatabaseProblem::ReadOnly;
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") ||
        state == QLatin1String("40001"))
        return DatabaseProblem::Busy;
    if (state.startsWith(QLatin1String("23")) || state.startsWith(QLatin1String("22")))
        return DatabaseProblem::Refused;
    if (state == QLatin1String("42501")) return DatabaseProblem::NotPermitted;
    if (state == QLatin1String("42P01") || state == QLatin1String("42703"))
        return DatabaseProblem::MissingSchema;
    if (state.startsWith(QLatin1String("28")) || state == QLatin1String("3D000"))
        return DatabaseProblem::CannotOpen;
    if (!connection_open) return DatabaseProblem::ConnectionLost;
    return DatabaseProblem::Other;
}

std::string engine_words(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.driverText().trimmed();
    // PostgreSQL's first line is its message; the lines after it point into the statement.
    text = text.section(QLatin1Char('\n'), 0, 0);
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC):\\s*"));
    static const QRegularExpression state_suffix(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)$"));
    text.remove(severity);
    text.remove(state_suffix);
    text = text.simplified();
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return to_latin1(text);
}

}  // namespace quarvo
