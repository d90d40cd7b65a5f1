#pragma once

// Some columns of a batch's Veh_Data rows, one row at a time, for reads that walk a whole batch
// (the report, a copy of the survey and its digest). Where the driver shares the engine with this
// program, SQLite's own statement is stepped on the driver's connection, every value read without
// a QVariant, and an exact read of PostgreSQL's takes the rows one at a time from libpq on the
// driver's connection; otherwise a prepared query of Qt's reads them. Values are texts as
// query.h gives them: Latin-1, numbers in plain decimal, none for null.

#include <cstddef>
#include <cstdint>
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

// One value of a row as the engine holds it, for a read that takes the numbers as numbers: a
// number the engine stores as one is given without being written out as a text.
struct ColumnValue {
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string_view text;  // Latin-1, for Kind::Text

    // The value as read_vehicle_columns gives it; `scratch` holds a number's text.
    std::optional<std::string_view> text_of(std::string& scratch) const;
};

// The values of one row, in the order the columns were asked for; valid during the call only.
using ColumnValues = std::span<const ColumnValue>;

// How a read gives the rows.
struct VehicleRead {
    // Exactly as stored, for a copy of the survey and its digest: a REAL with the digits that read
    // it back as that very number (survey_digest.h, shortest_decimal), a PostgreSQL numeric as the
    // server writes it ("12.50"). A text beyond Latin-1, which no survey holds, or bytes, fail the
    // read as DatabaseProblem::Unreadable. Otherwise a REAL has the report's fifteen digits.
    bool exact = false;
    // In record order: by Offset, null last, then as stored. Otherwise in no particular order,
    // which is the order they are stored in.
    bool record_order = false;
};

// Every row of the batch; the number of rows. Where reads_in_storage_order and not record_order,
// in the order the rows were stored (by rowid).
Result<std::size_t, DatabaseFailure> read_vehicle_columns(
    Connection& connection, const std::string& batch, std::span<const char* const> columns,
    const std::function<void(ColumnTexts)>& visit, const VehicleRead& how = {});

// As read_vehicle_columns (not exact), each value as stored where SQLite's own statement is
// stepped, and otherwise the text read_vehicle_columns gives.
Result<std::size_t, DatabaseFailure> read_vehicle_values(
    Connection& connection, const std::string& batch, std::span<const char* const> columns,
    const std::function<void(ColumnValues)>& visit, bool record_order = false);

// Whether read_vehicle_columns gives the rows on `connection` in the order they were stored.
bool reads_in_storage_order(const Connection& connection);

}  // namespace quarvo
