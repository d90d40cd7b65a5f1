#pragma once

// One open connection to the survey database (the engine's OpenDatabase). Each operation opens
// its own and closes it at its end; the connection is closed when the object goes.

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "database/database_failure.h"
#include "database/database_location.h"
#include "database/stall_watch.h"
#include "text/latin1_text.h"

class QSqlError;

namespace quarvo {

class Connection {
  public:
    // Opens the database. An SQLite file that does not exist is an error unless `create` is
    // set: only the first start makes a new file.
    static Result<Connection, DatabaseFailure> open(const DatabaseLocation& location,
                                                    bool create = false);
    // For an operation that only reads (a report, a comparison, the list of stored surveys): as
    // open(), but an SQLite file that this program may not write, on a read-only mount or in a
    // folder or file without write permission, is opened read-only; without the write-ahead
    // log's files beside it, which such a folder cannot take, as a file that nothing changes. Its
    // page cache is small.
    static Result<Connection, DatabaseFailure> open_for_reading(const DatabaseLocation& location);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Every record set opened on the connection must be gone by then.
    ~Connection();

    QSqlDatabase database() const;
    Engine engine() const { return engine_; }
    const std::string& place() const { return place_; }
    // PostgreSQL: the server as a message to its administrator names it.
    const std::string& server() const { return server_; }
    // False once the server has gone away or stalled, or after close().
    bool is_open() const;
    void close();

    // Held by each call that waits on a PostgreSQL server, which may then last the stall time
    // (stall_watch.h); nothing on SQLite.
    StallWatch::Waiting waiting() { return StallWatch::Waiting(watch_.get()); }

    // While it lives, a wait may last `factor` stall times: for the few statements that may
    // rightly keep a server busy longer, such as an index built over every vehicle row.
    class [[nodiscard]] Patience {
      public:
        Patience(StallWatch* watch, int factor);
        ~Patience();
        Patience(const Patience&) = delete;
        Patience& operator=(const Patience&) = delete;

      private:
        StallWatch* watch_;
        std::chrono::milliseconds limit_{};
    };
    Patience patience(int factor) { return {watch_.get(), factor}; }

    // A statement without outside values: schema statements and settings.
    Result<Done, DatabaseFailure> execute(const QString& statement);
    // A statement that changes rows, its outside values bound; the number of rows it changed.
    Result<std::size_t, DatabaseFailure> change(const QString& statement,
                                                const std::vector<QVariant>& parameters);

    // Starts a transaction that will write, holding the write lock from its first statement on,
    // so that writers wait for each other for up to the busy timeout and then fail as busy. On
    // SQLite that is BEGIN IMMEDIATE: a transaction that read first could not wait for a writer
    // that committed meanwhile, and would fail at once. On PostgreSQL every writer of the
    // database takes one lock of the server's for its transaction.
    Result<Done, DatabaseFailure> begin();
    Result<Done, DatabaseFailure> commit();
    // Best effort: a rollback on a connection that went away has nothing left to undo; the
    // engine drops a transaction that was never committed.
    void rollback();

    // The failure an engine error stands for, in the operator's words.
    DatabaseFailure failure(const QSqlError& error) const;
    DatabaseFailure failure(DatabaseProblem problem, std::string detail) const;

    // How the engine names the current row of a table in a select and in a condition.
    QString row_key() const;

  private:
    enum class SqliteAccess { Write, ReadOnly, Immutable };

    Connection(QString name, Engine engine, std::string place, int busy_timeout_ms);
    static Result<Connection, DatabaseFailure> open_as(const DatabaseLocation& location,
                                                       bool create, SqliteAccess access);
    static Result<Connection, DatabaseFailure> open_as_reader(const DatabaseLocation& location);
    Result<Done, DatabaseFailure> set_up_sqlite(bool new_file, SqliteAccess access);

    bool stalled() const { return watch_ && watch_->stalled(); }
    DatabaseFailure stall_failure() const;

    QString name_;
    Engine engine_ = Engine::SQLite;
    std::string place_;
    std::string server_;
    // Opened for an operation that only reads: a right it lacks is the right to read.
    bool reading_ = false;
    int busy_timeout_ms_ = 10000;
    std::unique_ptr<StallWatch> watch_;  // PostgreSQL only
};

// For a program that reads on many threads at once (quarvo serve), before its first connection:
// SQLite's count of the memory it holds, kept up to date under one lock of the whole library,
// is turned off, so that readers do not wait for each other at every text they read. Where the
// driver carries its own SQLite, nothing changes.
void read_on_many_threads();

// Identifiers are always quoted, so that the same statements run on SQLite and PostgreSQL and
// mixed-case names keep their case.
QString quoted(const QString& identifier);
inline QString quoted(const char* identifier) {
    return quoted(from_latin1(identifier));
}

}  // namespace quarvo
