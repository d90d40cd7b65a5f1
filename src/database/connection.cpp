#include "database/connection.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QSqlError>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

#include "database/connection_refusal.h"
#include "database/engine_handles.h"
#include "database/postgres_address.h"
#include "database/statement.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// Qt's SQL module (6.4) registers its cleanup for the application's exit at its first use, by a
// test and a set of a flag without a lock. Used first on two threads at once (a comparison reads
// its two surveys side by side), it may register the cleanup twice; the second run of that
// cleanup then finds the flag cleared by the first and registers itself again, and so on without
// end: the program spins at full processor in its exit, after its work, for ever. So its first use
// is made once, by whichever thread comes first, while the others wait for it.
void use_the_sql_module_first() {
    static std::once_flag used;
    std::call_once(used, [] { (void)QSqlDatabase::drivers(); });
}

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
        Statement mode(connection);
        if (mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next() &&
            mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            return Done{};
    }
    Statement wal(connection);
    if (!wal.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
        DatabaseFailure failure = connection.failure(wal.error());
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
// an import, whose memory is promised, sizes its own from the dump, and a reader has a small
// one, open_for_reading).
Result<Done, DatabaseFailure> sqlite_settings(Connection& connection) {
    constexpr int page_cache_kib = 256 * 1024;
    for (const QString& setting : {QStringLiteral("PRAGMA synchronous = FULL"),
                                   QStringLiteral("PRAGMA cache_size = -%1").arg(page_cache_kib)})
        if (auto done = connection.execute(setting); !done) return done;
    return Done{};
}

// A reader walks a survey's rows once, in the order of the table: the pages come from the
// system's own cache of the file, and a page cache of its own the size of the rows read only
// holds memory (a survey of 5,000,000 vehicles filled the writers' 256 MiB and gained nothing).
// 8 MiB keeps the indexes' upper pages and the pages of the survey's other tables.
const QString reader_cache = QStringLiteral("PRAGMA cache_size = -8192");

// What of an SQLite file this program may not write: the file, or its folder, where the engine
// keeps the write-ahead log's files beside it; empty when it may write both.
std::string unwritable_part(const QString& file) {
    const QFileInfo info(file);
    if (!QFileInfo(info.absolutePath()).isWritable()) return "its folder";
    if (info.exists() && !info.isWritable()) return "the file";
    return {};
}

// The QSQLITE options of a connection: how long a writer waits for another, and whether the file
// is opened for reading only, through an address that carries SQLite's own parameters.
QString sqlite_options(int busy_timeout_ms, bool read_only, bool address) {
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busy_timeout_ms);
    if (read_only) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    if (address) options += QStringLiteral(";QSQLITE_OPEN_URI");
    return options;
}

// The file as an SQLite address that opens it read-only as a file nothing changes: no locks, and
// no log's files made beside it.
QString immutable_uri(const QString& file) {
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=ro&immutable=1"));
    return url.toString(QUrl::FullyEncoded);
}

// The libpq options of every connection to a server: the address's own, then ours. A call that
// waits on the server ends after `stall_ms` by the connection's watch (stall_watch.h), whatever
// the server does. Keepalive probes end an idle connection whose server or network has gone after
// as long, and the TCP user timeout one whose data the network no longer takes, after twice as
// long, so that a waiting call is told by the watch, in its words. The server in turn ends a
// session left idle inside a transaction for `stall_ms`, so that a client that vanished leaves no
// transaction holding the write lock. Compiling a query to machine code (jit) costs more than it
// saves on reads of one survey's rows. The server sends no notices or warnings, only errors:
// libpq would print them on standard error while the connection is being made, before
// drop_server_notices can be asked to drop them. Our session settings come after the address's
// own options, so that they stay in force whatever those set.
QString postgres_options(const DatabaseLocation& location) {
    const int stall_ms = location.stall_timeout_ms;
    const int stall_s = std::max(1, stall_ms / 1000);
    QStringList options;
    QStringList ports;
    for (const ServerHost& server : location.hosts) ports << server.port;
    if (std::any_of(ports.begin(), ports.end(), [](const QString& p) { return !p.isEmpty(); }))
        options << QStringLiteral("port=") + conninfo_quoted(ports.join(QLatin1Char(',')));
    QString session = QStringLiteral(
                          "-c idle_in_transaction_session_timeout=%1 -c jit=off "
                          "-c client_min_messages=error")
                          .arg(stall_ms);
    if (const QString given = location.option("options"); !given.isEmpty())
        session = given + QLatin1Char(' ') + session;
    QString connect_timeout = location.option("connect_timeout");
    if (connect_timeout.isEmpty()) connect_timeout = QStringLiteral("10");
    options << QStringLiteral("connect_timeout=") + connect_timeout
            << QStringLiteral("keepalives=1")
            << QStringLiteral("keepalives_idle=%1").arg(std::max(1, stall_s / 3))
            << QStringLiteral("keepalives_interval=%1").arg(std::max(1, stall_s / 6))
            << QStringLiteral("keepalives_count=4")
            << QStringLiteral("tcp_user_timeout=%1").arg(2 * stall_ms)
            << QStringLiteral("options=") + conninfo_quoted(session)
            << QStringLiteral("fallback_application_name=quarvo");
    for (const AddressOption& option : location.options)
        if (option.key != QLatin1String("options") &&
            option.key != QLatin1String("connect_timeout"))
            options << option.key + QLatin1Char('=') + conninfo_quoted(option.value);
    return options.join(QLatin1Char(';'));
}

// The hosts as libpq's list of them; the driver quotes it.
QString host_list(const DatabaseLocation& location) {
    QStringList hosts;
    for (const ServerHost& server : location.hosts) hosts << server.host;
    return hosts.join(QLatin1Char(','));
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
      server_(std::move(other.server_)),
      reading_(other.reading_),
      busy_timeout_ms_(other.busy_timeout_ms_),
      watch_(std::move(other.watch_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        name_ = std::exchange(other.name_, QString());
        engine_ = other.engine_;
        place_ = std::move(other.place_);
        server_ = std::move(other.server_);
        reading_ = other.reading_;
        busy_timeout_ms_ = other.busy_timeout_ms_;
        watch_ = std::move(other.watch_);
    }
    return *this;
}

Connection::~Connection() {
    close();
}

void Connection::close() {
    if (name_.isEmpty()) return;
    {
        // Saying goodbye to the server writes to it.
        const auto waiting = this->waiting();
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    name_.clear();
    watch_.reset();
}

Connection::Patience::Patience(StallWatch* watch, int factor) : watch_(watch) {
    if (watch_ == nullptr) return;
    limit_ = watch_->limit();
    watch_->set_limit(limit_ * factor);
}

Connection::Patience::~Patience() {
    if (watch_ != nullptr) watch_->set_limit(limit_);
}

Result<Connection, DatabaseFailure> Connection::open(const DatabaseLocation& location,
                                                     bool create) {
    auto connection = open_as(location, create, SqliteAccess::Write);
    if (connection || location.engine != Engine::SQLite ||
        !(create || QFileInfo::exists(location.file)))
        return connection;
    // The engine says only that it cannot open the file, or that it is read-only.
    const DatabaseProblem problem = connection.error().problem;
    const std::string unwritable = unwritable_part(location.file);
    if ((problem == DatabaseProblem::CannotOpen || problem == DatabaseProblem::ReadOnly) &&
        !unwritable.empty())
        return fail(DatabaseFailure{DatabaseProblem::ReadOnly, location.describe(),
                                    unwritable + " cannot be written"});
    return connection;
}

Result<Connection, DatabaseFailure> Connection::open_for_reading(const DatabaseLocation& location) {
    auto connection = open_as_reader(location);
    if (connection && location.engine == Engine::SQLite) {
        if (auto small = connection->execute(reader_cache); !small) return fail(small.error());
    }
    return connection;
}

Result<Connection, DatabaseFailure> Connection::open_as_reader(const DatabaseLocation& location) {
    auto connection = open(location);
    if (connection) connection->reading_ = true;
    if (connection || location.engine != Engine::SQLite || !QFileInfo::exists(location.file))
        return connection;
    // The engine cannot open a file it may not write as a writer: it cannot make the log's files
    // beside it, or cannot write them.
    const DatabaseProblem problem = connection.error().problem;
    if (problem != DatabaseProblem::CannotOpen && problem != DatabaseProblem::ReadOnly)
        return connection;
    auto read_only = open_as(location, false, SqliteAccess::ReadOnly);
    if (read_only) return read_only;
    // Without changes kept in a log, the file alone holds the whole database; with them, it
    // does not, and the log cannot be read without the files that the folder cannot take.
    if (QFileInfo(location.file + QStringLiteral("-wal")).size() == 0)
        return open_as(location, false, SqliteAccess::Immutable);
    const QString name = QFileInfo(location.file).fileName();
    return fail(DatabaseFailure{
        DatabaseProblem::CannotOpen, location.describe(),
        "the changes kept in " + to_latin1(name) +
            "-wal can be read only in a folder that can be written; copy the folder to one"});
}

Result<Connection, DatabaseFailure> Connection::open_as(const DatabaseLocation& location,
                                                        bool create, SqliteAccess access) {
    use_the_sql_module_first();
    const bool sqlite = location.engine == Engine::SQLite;
    const QString driver = sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    Connection connection(unique_connection_name(), location.engine, location.describe(),
                          location.busy_timeout_ms);
    if (!sqlite) connection.server_ = location.server();
    if (!QSqlDatabase::isDriverAvailable(driver))
        return fail(connection.failure(
            DatabaseProblem::CannotOpen,
            "the Qt database driver " + driver.toStdString() + " is not installed"));
    const bool new_file = sqlite && !QFileInfo::exists(location.file);
    if (new_file && !create)
        return fail(connection.failure(DatabaseProblem::CannotOpen, "the file does not exist"));

    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection.name_);
    if (sqlite) {
        db.setDatabaseName(access == SqliteAccess::Immutable ? immutable_uri(location.file)
                                                             : location.file);
        db.setConnectOptions(sqlite_options(location.busy_timeout_ms, access != SqliteAccess::Write,
                                            access == SqliteAccess::Immutable));
    } else {
        // Several hosts go as libpq's comma list, their ports with the options.
        db.setHostName(host_list(location));
        db.setUserName(location.user);
        db.setDatabaseName(location.database_name);
        // No password is set: libpq takes it from PGPASSWORD or the password file itself.
        db.setConnectOptions(postgres_options(location));
    }
    if (sqlite && !db.open())
        return fail(connection.failure(DatabaseProblem::CannotOpen, engine_words(db.lastError())));
    if (!sqlite && !open_server_connection(db)) {
        const QSqlError error = db.lastError();
        const QString words =
            error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
        return fail(
            connection.failure(DatabaseProblem::CannotOpen, connection_refusal(words, location)));
    }
    if (!sqlite) {
        drop_server_notices(db);
        connection.watch_ = StallWatch::start(postgres_socket(db),
                                              std::chrono::milliseconds(location.stall_timeout_ms));
    } else if (auto set = connection.set_up_sqlite(new_file, access); !set) {
        return fail(std::move(set).error());
    }
    return connection;
}

Result<Done, DatabaseFailure> Connection::set_up_sqlite(bool new_file, SqliteAccess access) {
    if (!refuse_quoted_literals(database()))
        return fail(failure(DatabaseProblem::CannotOpen, "the SQLite library refused a setting"));
    if (access != SqliteAccess::Write) {
        // The engine opens a file lazily: a file it cannot read says so here, not at the first
        // read of the caller's.
        if (auto read = execute(QStringLiteral("SELECT count(*) FROM sqlite_master")); !read)
            return read;
        return sqlite_settings(*this);
    }
    // Pages of 16 KiB hold four times the rows of the default, so a survey's rows take fewer
    // B-tree pages, and fewer writes to the log and to the file at the commit. Only a new file
    // takes it, before anything is written to it.
    if (new_file) {
        if (auto paged = execute(QStringLiteral("PRAGMA page_size = 16384")); !paged) return paged;
    }
    if (auto wal = use_write_ahead_log(*this); !wal) return wal;
    return sqlite_settings(*this);
}

void read_on_many_threads() {
    if (drivers_share_engines()) sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

QSqlDatabase Connection::database() const {
    return QSqlDatabase::database(name_, false);
}

bool Connection::is_open() const {
    return !name_.isEmpty() && !stalled() && database().isOpen();
}

Result<Done, DatabaseFailure> Connection::execute(const QString& statement) {
    Statement query(*this);
    if (!query.exec(statement)) return fail(failure(query.error()));
    return Done{};
}

Result<std::size_t, DatabaseFailure> Connection::change(const QString& statement,
                                                        const std::vector<QVariant>& parameters) {
    Statement query(*this);
    if (!query.prepare(statement)) return fail(failure(query.error()));
    for (std::size_t i = 0; i < parameters.size(); ++i)
        query.bind(static_cast<int>(i), parameters[i]);
    if (!query.exec()) return fail(failure(query.error()));
    return static_cast<std::size_t>(std::max(0, query.rows_affected()));
}

Result<Done, DatabaseFailure> Connection::begin() {
    if (engine_ == Engine::SQLite) return execute(QStringLiteral("BEGIN IMMEDIATE"));
    // Read committed, whatever the server's default: each statement after the lock must see what
    // the writer before us committed.
    if (auto begun = execute(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED")); !begun)
        return begun;
    const QString wait = QStringLiteral("SET LOCAL lock_timeout = %1").arg(busy_timeout_ms_);
    Statement lock(*this);
    lock.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
    lock.add_bind(write_lock_key);
    if (auto waiting = execute(wait); !waiting || !lock.exec()) {
        DatabaseFailure failure = waiting ? this->failure(lock.error()) : waiting.error();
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
    Statement query(*this);
    query.exec(QStringLiteral("ROLLBACK"));
}

// What the operator is told of every failure once the watch has given up on the server, which
// says nothing itself.
DatabaseFailure Connection::stall_failure() const {
    const auto limit = watch_->limit();
    const QString seconds = QString::number(static_cast<double>(limit.count()) / 1000.0, 'g', 4);
    return DatabaseFailure{DatabaseProblem::ConnectionLost, place_,
                           "the server has not answered for " + seconds.toStdString() +
                               (limit.count() == 1000 ? " second" : " seconds")};
}

DatabaseFailure Connection::failure(const QSqlError& error) const {
    if (stalled()) return stall_failure();
    DatabaseProblem problem = engine_ == Engine::SQLite ? classify_sqlite_error(error)
                                                        : classify_postgres_error(error, is_open());
    std::string detail = engine_words(error);
    if (problem == DatabaseProblem::MissingSchema)
        detail = "a table or a field the system needs (" + detail + ")";
    // The operations that write say more of it once they have rolled back (account_rights.h).
    if (problem == DatabaseProblem::NotPermitted)
        detail = reading_
                     ? "Your database account may not read surveys. Ask the administrator of " +
                           server_ + " for the right to read them."
                     : "Your database account lacks a right that this needs (" + detail +
                           "). Ask the administrator of " + server_ + " for it.";
    return DatabaseFailure{problem, place_, std::move(detail)};
}

DatabaseFailure Connection::failure(DatabaseProblem problem, std::string detail) const {
    if (stalled()) return stall_failure();
    return DatabaseFailure{problem, place_, std::move(detail)};
}

QString Connection::row_key() const {
    // SQLite's rowid never changes; PostgreSQL's ctid is where the row version lies now.
    return engine_ == Engine::SQLite ? QStringLiteral("rowid") : QStringLiteral("ctid");
}

}  // namespace quarvo
