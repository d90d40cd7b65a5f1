#pragma once

// Every read that must agree with itself (a report's header, corrections, summary, rows and dump
// facts; a comparison's two surveys; a history; an export; a dump) reads one snapshot of the
// database: the database as it stood at one moment, whatever a writer commits meanwhile. On
// SQLite that is one read transaction (BEGIN DEFERRED, its snapshot taken at once by a first read
// and held until its end; in WAL mode writers go on beside it); on PostgreSQL a transaction
// START TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY. Its end only lets go of the
// snapshot: a read has nothing to commit.

#include <functional>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/database_location.h"

namespace quarvo {

class ReadSnapshot {
  public:
    // A connection that only reads (Connection::open_for_reading), in a snapshot from now until
    // the object goes.
    static Result<ReadSnapshot, DatabaseFailure> open(const DatabaseLocation& location);

    ReadSnapshot(ReadSnapshot&& other) noexcept = default;
    ReadSnapshot& operator=(ReadSnapshot&&) = delete;
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    // Ends the snapshot and closes the connection; every query on it must be gone by then.
    ~ReadSnapshot();

    Connection& connection() { return connection_; }

  private:
    explicit ReadSnapshot(Connection connection) : connection_(std::move(connection)) {}

    Connection connection_;
};

// Begins a snapshot on an open connection, and ends it: for reads whose connection is their own
// (ReadSnapshot, read_side_by_side).
Result<Done, DatabaseFailure> begin_snapshot(Connection& connection);
void end_snapshot(Connection& connection);

// A read in two halves side by side, each on a connection of its own, both in one snapshot:
// `first` on this thread, `second` on a thread of its own, so that the two take little longer
// than one. On PostgreSQL the second transaction takes the first's snapshot
// (SET TRANSACTION SNAPSHOT); on SQLite, whose connections cannot share one, the second's is the
// first's when no writer committed between the start of the one and of the other, which SQLite's
// data version tells. Where they cannot be one (a writer committed just then, a server that
// cannot share it, no second connection), `second` runs after `first` on the first's connection,
// in its snapshot. Each runs once; the failure is that of opening the first connection or of
// beginning its snapshot, before either has run.
Result<Done, DatabaseFailure> read_side_by_side(const DatabaseLocation& location,
                                                const std::function<void(Connection&)>& first,
                                                const std::function<void(Connection&)>& second);

}  // namespace quarvo
