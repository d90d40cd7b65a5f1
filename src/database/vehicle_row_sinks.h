#pragma once

// The ways the vehicle rows of an import reach the engine, behind VehicleRowWriter.

#include <cstddef>
#include <memory>

#include "database/connection.h"
#include "database/vehicle_rows.h"

namespace quarvo {

using RowSink = VehicleRowWriter::Sink;

// Prepared multi-row INSERTs through Qt, one statement a group of `rows_per_statement`.
std::unique_ptr<RowSink> statement_sink(Connection& connection, std::size_t rows_per_statement);

// SQLite's own statement on the driver's handle; none where it cannot be used.
std::unique_ptr<RowSink> sqlite_sink(Connection& connection);

// PostgreSQL's COPY on the driver's connection; none where it cannot be used.
std::unique_ptr<RowSink> copy_sink(Connection& connection);

}  // namespace quarvo
