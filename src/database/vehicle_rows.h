#pragma once

// The Veh_Data rows of one import, written in groups, so that the cost of a statement and of a
// round trip to the server is shared by many rows. Meant for the import's transaction, where a
// failure undoes every row written.
//
// Each engine gets them its fastest way: SQLite one prepared single-row INSERT stepped for each
// row on the engine's own handle, PostgreSQL one COPY for all the rows of a group, streamed as
// they come; where the engine's own handle cannot be used (see engine_handles.h), prepared
// multi-row INSERTs through Qt.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"

namespace quarvo {

// A row's values in the order of veh_data_fields; none is a null.
using VehicleRow = std::array<std::optional<std::string_view>, 6>;

// How the rows reach the engine.
enum class RowPath {
    Fastest,     // the engine's own way where it can be used, else Statements
    Statements,  // prepared multi-row INSERTs through Qt
};

class VehicleRowWriter {
  public:
    // `rows_per_group` 0 takes the path's own: every row of the import in one COPY, a few
    // thousand rows otherwise. A group of statements stays within every engine's limit on
    // parameters (six a row).
    explicit VehicleRowWriter(Connection& connection, std::size_t rows_per_group = 0,
                              RowPath path = RowPath::Fastest);
    VehicleRowWriter(const VehicleRowWriter&) = delete;
    VehicleRowWriter& operator=(const VehicleRowWriter&) = delete;
    ~VehicleRowWriter();

    // The row is held until its group is complete; a failure of the group comes back from the add
    // that completes it, at the latest.
    Result<Done, DatabaseFailure> add(const VehicleRow& row);
    // Writes the rows still held. Rows added and not finished are never written.
    Result<Done, DatabaseFailure> finish();

    std::size_t written() const { return written_; }
    // The path taken, Fastest only where the engine's own way is used.
    RowPath path() const { return path_; }

    // How a path holds and sends the rows of a group.
    class Sink {
      public:
        virtual ~Sink() = default;
        virtual Result<Done, DatabaseFailure> add(const VehicleRow& row) = 0;
        // Sends the rows added since the last end.
        virtual Result<Done, DatabaseFailure> end_group() = 0;
    };

  private:
    Result<Done, DatabaseFailure> end_group();

    std::unique_ptr<Sink> sink_;
    RowPath path_ = RowPath::Statements;
    std::size_t rows_per_group_ = 1;
    std::size_t in_group_ = 0;
    std::size_t written_ = 0;
};

}  // namespace quarvo
