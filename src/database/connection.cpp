#include "database/connection.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <utility>

#include "database/engine_handles.h"

namespace quarvo {
namespace {

QString unique_connection_name() {
    static std::atomic<unsigned long> next{0};
    return QStringLiteral("quarvo-%1").arg(++next);
}

// SQLite reads a double-quoted name it cannot resolve as a text literal, so a misspelled field
// would silently compare with or store its own name. Turned off, it is an error like anywhere
// else. The setting is made with this program's SQLite, which may touch only a handle of that same
// library (engine_handles.h); where the driver carries its own, the statements, checked with the
// setting on every other build, go without it.
bool refuse_quoted_literals(const QSqlDatabase& db) {
    if (!drivers_share_engines()) return true;
    sqlite3* sqlite = sqlite_handle(db);
    if (sqlite == nullptr) return false;
    return sqlite3_db_config(sqlite, SQLITE_DBCONFIG_DQS_DML, 0, nullptr) == SQLITE_OK &&
           sqlite3_db_config(sqlite, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr) == SQLITE_OK;
}

// WAL lets a reader go on while another program writes. A file already in WAL mode, as every file
// is after its first start, is left as it is: switching waits for every other program's lock. A
// file that cannot be switched, being read-only or busy, keeps its journal; writing to a
// read-only one fails later with its own message.
Result<Done, DatabaseFailure> use_write_ahead_log(Connection& connection) {
    {
        QSqlQuery mode(connection.database());
        if (mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next() &&
            mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            return Done{};
    }
    QSqlQuery wal(connection.database());
    if (!wal.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
        DatabaseFailure failure = connection.failure(wal.lastError());
        if (failure.problem == DatabaseProblem::NotADatabase ||
            failure.problem == DatabaseProblem::CannotOpen)
            return fail(std::move(failure));
    }
    return Done{};
}

// Every SQLite connection: the write-ahead log reaches the disk at each commit (FULL), so that a
// survey told stored survives a power cut, which NORMAL would not promise; and the page cache
// holds every page that a transaction of a million vehicle rows changes, so that no page is
// written out before the commit and then again (SQLite takes the memory only as pages are used;
// an import, whose memory is promised, sizes its own from the dump).
Result<Done, DatabaseFailure> sqlite_settings(Connection& connection) {
    constexpr int page_cache_kib = 256 * 1024;
    for (const QString& setting : {QStringLiteral("PRAGMA synchronous = FULL"),
                                   QStringLiteral("PRAGMA cache_size = -%1").arg(page_cache_kib)})
        if (auto done = connection.execute(setting); !done) return done;
    return Done{};
}

// The libpq options of every connection to a server. Keepalive probes and the TCP user timeout
// end a connection that the server or the network has left unanswered for `stall_ms`; the server
// in turn ends a session left idle inside a transaction that long, so that a client that vanished
// leaves no transaction holding the write lock. Compiling a query to machine code (jit) costs more
// than it saves on reads of one survey's rows.
QString postgres_options(int stall_ms) {
    const int stall_s = std::max(1, stall_ms / 1000);
    return QStringLiteral(
               "connect_timeout=10;keepalives=1;keepalives_idle=%1;keepalives_interval=%2;"
               "keepalives_count=4;tcp_user_timeout=%3;"
               "options='-c idle_in_transaction_session_timeout=%3 -c jit=off'")
        .arg(std::max(1, stall_s / 3))
        .arg(std::max(1, stall_s / 6))
        .arg(stall_ms);
}

// Every writer of a PostgreSQL database takes this lock for its transaction, so that writers wait
// for each other as on SQLite. Any fixed number does: it only has to be the same for all.
constexpr qlonglong write_lock_key = 0x71756172766f;  // "quarvo"

}  // namespace

QString quoted(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

Connection::Connection(QString name, Engine engine, std::string place, int busy_timeout_ms)
    : name_(std::move(name)),
      engine_(engine),
      place_(std::move(place)),
      busy_timeout_ms_(busy_timeout_ms) {}

Connection::Connection(Connection&& other) noexcept
    : name_(std::exchange(other.name_, QString())),
      engine_(other.engine_),
      place_(std::move(other.place_)),
      busy_timeout_ms_(other.busy_timeout_ms_) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        name_ = std::exchange(other.name_, QString());
        engine_ = other.engine_;
        place_ = std::move(other.place_);
        busy_timeout_ms_ = other.busy_timeout_ms_;
    }
    return *this;
}

Connection::~Connection() {
    close();
}

void Connection::close() {
    if (name_.isEmpty()) return;
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
}

Result<Connection, DatabaseFailure> Connection::open(const DatabaseLocation& location,
                                                     bool create) {
    const bool sqlite = location.engine == Engine::SQLite;
    const QString driver = sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    Connection connection(unique_connection_name(), location.engine, location.describe(),
                          location.busy_timeout_ms);
    if (!QSqlDatabase::isDriverAvailable(driver))
        return fail(connection.failure(
            DatabaseProblem::CannotOpen,
            "the Qt database driver " + driver.toStdString() + " is not installed"));
    const bool new_file = sqlite && !QFileInfo::exists(location.file);
    if (new_file && !create)
        return fail(connection.failure(DatabaseProblem::CannotOpen, "the file does not exist"));

    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection.name_);
    if (sqlite) {
        db.setDatabaseName(location.file);
        db.setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(location.busy_timeout_ms));
    } else {
        db.setHostName(location.host);
        db.setPort(location.port);
        db.setUserName(location.user);
        db.setDatabaseName(location.database_name);
        // No password is set: libpq takes it from PGPASSWORD or the password file itself.
        db.setConnectOptions(postgres_options(location.stall_timeout_ms));
    }
    if (!db.open())
        return fail(connection.failure(DatabaseProblem::CannotOpen, engine_words(db.lastError())));

    if (sqlite) {
        if (!refuse_quoted_literals(db))
            return fail(connection.failure(DatabaseProblem::CannotOpen,
                                           "the SQLite library refused a setting"));
        // Pages of 16 KiB hold four times the rows of the default, so a survey's rows take fewer
        // B-tree pages, and fewer writes to the log and to the file at the commit. Only a new
        // file takes it, before anything is written to it.
        if (new_file) {
            if (auto paged = connection.execute(QStringLiteral("PRAGMA page_size = 16384")); !paged)
                return fail(std::move(paged).error());
        }
        if (auto wal = use_write_ahead_log(connection); !wal) return fail(std::move(wal).error());
        if (auto set = sqlite_settings(connection); !set) return fail(std::move(set).error());
    }
    return connection;
}

QSqlDatabase Connection::database() const {
    return QSqlDatabase::database(name_, false);
}

bool Connection::is_open() const {
    return !name_.isEmpty() && database().isOpen();
}

Result<Done, DatabaseFailure> Connection::execute(const QString& statement) {
    QSqlQuery query(database());
    if (!query.exec(statement)) return fail(failure(query.lastError()));
    return Done{};
}

Result<std::size_t, DatabaseFailure> Connection::change(const QString& statement,
                                                        const std::vector<QVariant>& parameters) {
    QSqlQuery query(database());
    if (!query.prepare(statement)) return fail(failure(query.lastError()));
    for (std::size_t i = 0; i < parameters.size(); ++i)
        query.bindValue(static_cast<int>(i), parameters[i]);
    if (!query.exec()) return fail(failure(query.lastError()));
    return static_cast<std::size_t>(std::max(0, query.numRowsAffected()));
}

Result<Done, DatabaseFailure> Connection::begin() {
    if (engine_ == Engine::SQLite) return execute(QStringLiteral("BEGIN IMMEDIATE"));
    // Read committed, whatever the server's default: each statement after the lock must see what
    // the writer before us committed.
    if (auto begun = execute(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED")); !begun)
        return begun;
    const QString wait = QStringLiteral("SET LOCAL lock_timeout = %1").arg(busy_timeout_ms_);
    QSqlQuery lock(database());
    lock.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
    lock.addBindValue(write_lock_key);
    if (auto waiting = execute(wait); !waiting || !lock.exec()) {
        DatabaseFailure failure = waiting ? this->failure(lock.lastError()) : waiting.error();
        rollback();
        return fail(std::move(failure));
    }
    return Done{};
}

Result<Done, DatabaseFailure> Connection::commit() {
    return execute(QStringLiteral("COMMIT"));
}

void Connection::rollback() {
    if (!is_open()) return;
    QSqlQuery query(database());
    query.exec(QStringLiteral("ROLLBACK"));
}

DatabaseFailure Connection::failure(const QSqlError& error) const {
    DatabaseProblem problem = engine_ == Engine::SQLite ? classify_sqlite_error(error)
                                                        : classify_postgres_error(error, is_open());
    std::string detail = engine_words(error);
    if (problem == DatabaseProblem::MissingSchema)
        detail = "a table or a field the system needs (" + detail + ")";
    return DatabaseFailure{problem, place_, std::move(detail)};
}

DatabaseFailure Connection::failure(DatabaseProblem problem, std::string detail) const {
    return DatabaseFailure{problem, place_, std::move(detail)};
}

QString Connection::row_key() const {
    // SQLite's rowid never changes; PostgreSQL's ctid is where the row version lies now.
    return engine_ == Engine::SQLite ? QStringLiteral("rowid") : QStringLiteral("ctid");
}

}  // namespace quarvo
