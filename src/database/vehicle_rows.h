#pragma once

// The Veh_Data rows of one import, written in groups by one prepared multi-row INSERT, so that the
// cost of a statement is shared by many rows. Meant for the import's transaction, where a failure
// undoes every row written.

#include <QVariant>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "database/connection.h"
#include "database/database_failure.h"
#include "dump/result.h"

class QSqlQuery;

namespace quarvo {

// A row's values in the order of veh_data_fields; none is a null.
using VehicleRow = std::array<std::optional<std::string_view>, 6>;

class VehicleRowWriter {
  public:
    // `rows_per_statement` stays within every engine's limit on parameters (six a row).
    explicit VehicleRowWriter(Connection& connection, std::size_t rows_per_statement = 100);
    VehicleRowWriter(const VehicleRowWriter&) = delete;
    VehicleRowWriter& operator=(const VehicleRowWriter&) = delete;
    ~VehicleRowWriter();

    // The row is held until its group is full; a failure of the group's statement comes back
    // from the add that completes it.
    Result<Done, DatabaseFailure> add(const VehicleRow& row);
    // Writes the rows still held. Rows added and not finished are never written.
    Result<Done, DatabaseFailure> finish();

    std::size_t written() const { return written_; }

  private:
    Result<QSqlQuery*, DatabaseFailure> statement(std::size_t rows);
    Result<Done, DatabaseFailure> send();

    Connection& connection_;
    std::size_t rows_per_statement_;
    std::vector<QVariant> values_;
    std::unique_ptr<QSqlQuery> full_group_;
    std::unique_ptr<QSqlQuery> last_group_;
    std::size_t written_ = 0;
};

}  // namespace quarvo
