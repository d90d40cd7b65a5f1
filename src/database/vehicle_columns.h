#pragma once

// Some columns of a batch's Veh_Data rows, one row at a time, for reads that walk a whole batch
// (the report). Where the driver shares the engine with this program, SQLite's own statement is
// stepped on the driver's connection, every value read without a QVariant; otherwise a prepared
// query of Qt's reads them. Values are texts as query.h gives them: Latin-1, numbers in plain
// decimal, none for null.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"

namespace quarvo {

// The values of one row, in the order the columns were asked for; valid during the call only.
using ColumnTexts = std::span<const std::optional<std::string_view>>;

// Every row of the batch, in no particular order; the number of rows.
// Where reads_in_storage_order, in the order the rows were stored (by rowid).
Result<std::size_t, DatabaseFailure> read_vehicle_columns(
    Connection& connection, const std::string& batch, std::span<const char* const> columns,
    const std::function<void(ColumnTexts)>& visit);

// Whether read_vehicle_columns gives the rows on `connection` in the order they were stored.
bool reads_in_storage_order(const Connection& connection);

}  // namespace quarvo
