#pragma once

// A stored survey's rows in every table of survey_tables.h, read and written exactly as stored,
// and the parts of its digest worked out from them (survey_digest.h): what a copy of the survey
// moves between two databases and checks on both. The vehicle rows stream through the fast
// readers and writers (vehicle_columns.h, vehicle_rows.h) and are never held; the rows of the
// other tables, a few for each survey (its dump among them), are.

#include <QByteArray>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/survey_digest.h"
#include "database/survey_tables.h"

namespace quarvo {

// Which of the tables and fields of survey_row_tables a database has: one made by an earlier
// version may lack some (read as nulls and as no rows), and the digests kept (kept_digests.h),
// which an office's account may read or add to only where its rights say so.
struct SurveySchema {
    std::array<std::vector<bool>, survey_row_tables.size()> fields;  // empty: no such table
    bool kept_digests = false;                                       // there, and readable
    bool digests_added = false;  // and this account may add to them

    static Result<SurveySchema, DatabaseFailure> read(Connection& connection);
    bool has(std::size_t table) const { return !fields[table].empty(); }
    // What of this version's tables and fields it lacks, as a message names them; empty when
    // nothing.
    std::string missing() const;
};

// How the raw dump's bytes are read, the one value of a survey that may be megabytes.
enum class DumpBytes {
    Read,    // as they are, to be written elsewhere
    Hashed,  // as their SHA-256, worked out by a server (PostgreSQL 11 and later) or on reading
    Left,    // not at all: they stand as a null
};

// A survey's rows of every table but the vehicle rows, in the order stored, each row a value for
// every field of its table in order: as the driver reads it, a null for a field not there.
struct SurveyRows {
    using Row = std::vector<QVariant>;
    std::array<std::vector<Row>, survey_row_tables.size()> tables;
    DumpBytes dump = DumpBytes::Read;

    bool stored() const { return !tables[header_table].empty(); }
    // The count of vehicles kept with it; none without one.
    std::optional<std::uint64_t> vehicle_count() const;
    // The capture digest of its dump's row; none without a dump or a digest.
    std::optional<std::string> capture_digest() const;
    // The SHA-256 of its raw dump's bytes; none without a dump, or when they were left.
    std::optional<QByteArray> dump_hash() const;
};

// The batch's rows, exactly by its number. A PostgreSQL connection must give doubles with every
// digit (extra_float_digits = 3).
Result<SurveyRows, DatabaseFailure> read_survey_rows(Connection& connection,
                                                     const SurveySchema& schema,
                                                     const std::string& batch, DumpBytes dump);

// The rows of table `table` into a database that has every field (schema.missing() empty). On
// PostgreSQL bytes go as they are, not as the driver's text of them, which takes several times
// their size for the time of the statement.
Result<Done, DatabaseFailure> write_survey_rows(Connection& connection, const SurveyRows& rows,
                                                std::size_t table);

// Whether any table holds a row of the batch: rows left by a survey deleted by other means.
Result<bool, DatabaseFailure> has_leftover_rows(Connection& connection, const SurveySchema& schema,
                                                const std::string& batch, std::size_t table);
Result<Done, DatabaseFailure> remove_batch_rows(Connection& connection, const std::string& batch,
                                                std::size_t table);

// The parts of every table but the vehicle rows; `dump_hash` stands for the dump's bytes where
// they were left. None when a value is a text beyond Latin-1, which no survey holds.
std::optional<SurveyParts> parts_of(const SurveyRows& rows,
                                    const std::optional<QByteArray>& dump_hash);

// One vehicle row, its fields in the order of veh_data_fields, encoded into `encoding` and added
// to `rows`.
void add_vehicle_row(TableRows& rows, RowEncoding& encoding,
                     std::span<const std::optional<std::string_view>> values);

// The part of the batch's vehicle rows, from an exact read in the order stored, and from one in
// record order when they are not stored in it.
Result<TablePart, DatabaseFailure> vehicle_part(Connection& connection, const std::string& batch);

}  // namespace quarvo
