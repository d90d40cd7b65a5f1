#include "database/read_snapshot.h"

#include <QString>

#include <future>
#include <optional>
#include <thread>
#include <utility>

#include "database/statement.h"

namespace quarvo {
namespace {

// SQLite's count of the changes other connections committed, as this connection saw the database
// at the start of its read transaction, or now outside one.
std::optional<qlonglong> data_version(Connection& connection) {
    Statement version(connection);
    if (!version.exec(QStringLiteral("PRAGMA data_version")) || !version.next())
        return std::nullopt;
    return version.value(0).toLongLong();
}

// The snapshot of a PostgreSQL transaction, as another transaction takes it; none where the
// server will not give it (a standby), the transaction then begun anew.
std::optional<QString> exported_snapshot(Connection& connection) {
    std::optional<QString> exported;
    {
        Statement snapshot(connection);
        if (snapshot.exec(QStringLiteral("SELECT pg_export_snapshot()")) && snapshot.next())
            exported = snapshot.value(0).toString();
    }
    if (exported) return exported;
    end_snapshot(connection);
    return std::nullopt;
}

const QString postgres_begin =
    QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY");

// The server ends a session left idle inside a transaction for the stall time, so that a writer
// that vanished holds no write lock (connection.cpp). A read holds none, and its pauses between
// statements are this program's own work (the rows of a large survey taken from the driver's
// buffer, a PDF drawn before the records are read), which the server must not take for a client
// gone. Every wait on the server stays bounded by the stall watch.
Result<Done, DatabaseFailure> without_idle_limit(Connection& connection) {
    auto set =
        connection.execute(QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = 0"));
    if (!set) connection.rollback();
    return set;
}

// A PostgreSQL transaction in the snapshot another one exported, which it must take before its
// first read.
bool begin_in_snapshot(Connection& connection, const QString& exported) {
    if (!connection.execute(postgres_begin)) return false;
    QString literal = exported;
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    if (connection.execute(QStringLiteral("SET TRANSACTION SNAPSHOT '") + literal +
                           QLatin1Char('\'')))
        return without_idle_limit(connection).ok();
    end_snapshot(connection);
    return false;
}

}  // namespace

Result<Done, DatabaseFailure> begin_snapshot(Connection& connection) {
    if (connection.engine() == Engine::PostgreSQL) {
        if (auto begun = connection.execute(postgres_begin); !begun) return begun;
        return without_idle_limit(connection);
    }
    // A deferred transaction takes its snapshot at its first read: read at once, so that it is
    // the database as it is now.
    if (auto begun = connection.execute(QStringLiteral("BEGIN DEFERRED")); !begun) return begun;
    if (auto read = connection.execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        !read) {
        connection.rollback();
        return read;
    }
    return Done{};
}

void end_snapshot(Connection& connection) {
    if (connection.is_open()) connection.rollback();
}

Result<ReadSnapshot, DatabaseFailure> ReadSnapshot::open(const DatabaseLocation& location) {
    auto connection = Connection::open_for_reading(location);
    if (!connection) return fail(std::move(connection).error());
    if (auto begun = begin_snapshot(*connection); !begun) return fail(std::move(begun).error());
    return ReadSnapshot(std::move(connection).value());
}

ReadSnapshot::~ReadSnapshot() {
    end_snapshot(connection_);
}

Result<Done, DatabaseFailure> read_side_by_side(const DatabaseLocation& location,
                                                const std::function<void(Connection&)>& first,
                                                const std::function<void(Connection&)>& second) {
    auto opened = Connection::open_for_reading(location);
    if (!opened) return fail(std::move(opened).error());
    Connection& one = *opened;
    const bool postgres = one.engine() == Engine::PostgreSQL;
    std::optional<QString> exported;
    std::optional<qlonglong> version;
    if (postgres) {
        if (auto begun = begin_snapshot(one); !begun) return begun;
        exported = exported_snapshot(one);
        if (!exported) {
            if (auto begun = begin_snapshot(one); !begun) return begun;
        }
    } else {
        version = data_version(one);
    }
    bool beside = false;
    if (!postgres || exported) {
        std::promise<bool> began;
        std::promise<bool> go;
        std::future<bool> begun_there = began.get_future();
        std::future<bool> go_there = go.get_future();
        // A connection serves only the thread that opened it: the second is opened, used and
        // closed on its own thread.
        const std::jthread other([&] {
            auto two = Connection::open_for_reading(location);
            const bool ready =
                two && (postgres ? begin_in_snapshot(*two, *exported) : begin_snapshot(*two).ok());
            began.set_value(ready);
            if (!ready) return;
            if (go_there.get()) second(*two);
            end_snapshot(*two);
        });
        const bool ready = begun_there.get();
        Result<Done, DatabaseFailure> begun = Done{};
        if (postgres) {
            beside = ready;
        } else {
            // The second's snapshot began after `version` was read and before this one's: the
            // same, when no other connection committed in between.
            begun = begin_snapshot(one);
            beside = ready && begun && version && data_version(one) == version;
        }
        go.set_value(beside);
        if (!begun) return begun;
        first(one);
    } else {
        first(one);
    }
    if (!beside) second(one);
    end_snapshot(one);
    return Done{};
}

}  // namespace quarvo
