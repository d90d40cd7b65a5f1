#include "summary/recompute_summary.h"

#include <array>
#include <optional>
#include <utility>

#include "database/account_rights.h"
#include "database/connection.h"
#include "database/data_source.h"
#include "database/query.h"
#include "database/vehicle_columns.h"
#include "database/vehicle_tally.h"
#include "summary/summary.h"

namespace quarvo {
namespace {

// The summary's inputs as the import took them from the window, read back from the Header row.
Result<std::optional<SurveyHeader>, DatabaseFailure> stored_header(Connection& connection,
                                                                   const std::string& batch) {
    auto row = Query::run(connection,
                          QStringLiteral("SELECT \"Violation_Alert\", \"Radar_Mode\", \"Time\", "
                                         "\"Date\" FROM \"Header\" WHERE \"Batch_Number\" = ?"),
                          {text_parameter(batch)});
    if (!row) return fail(std::move(row).error());
    std::optional<SurveyHeader> header;
    const Query::Column posted = row->column("Violation_Alert");
    const Query::Column mode = row->column("Radar_Mode");
    const Query::Column time = row->column("Time");
    const Query::Column date = row->column("Date");
    if (row->next()) {
        auto text = [&](Query::Column column) { return row->text(column).value_or(std::string()); };
        header.emplace();
        header->Input_Batch_Number = batch;
        header->Input_Posted_Speed = text(posted);
        header->Combo1 = text(mode);
        header->Input_Start_Time = text(time);
        header->Input_Batch_Date = text(date);
    }
    if (auto finished = row->finish(); !finished) return fail(std::move(finished).error());
    return header;
}

// The counts of one read of the batch's rows, in the order they lie: on SQLite a third quicker
// than the eighteen statements, each of which reads the batch's entries of the index again, and
// on PostgreSQL, where each statement visits the batch's rows again, twice as quick.
Result<VehicleTally, DatabaseFailure> counted_rows(Connection& connection,
                                                   const std::string& batch) {
    static constexpr std::array<const char*, 3> columns = {"Veh_Direction", "Speed", "Offset"};
    VehicleTally tally;
    auto read = read_vehicle_columns(connection, batch, columns,
                                     [&](ColumnTexts row) { tally.add(row[0], row[1], row[2]); });
    if (!read) return fail(std::move(read).error());
    return tally;
}

}  // namespace

Result<RecomputeStatus, DatabaseFailure> replace_summary(Connection& connection,
                                                         const DatabaseLocation& location,
                                                         const std::string& batch, Operator& op,
                                                         const ImportStep& then) {
    auto header = stored_header(connection, batch);
    if (!header) return fail(std::move(header).error());
    if (!*header) return RecomputeStatus::NotStored;
    // The rows are read before the stored summary row is deleted: a read that waits (a lock, a
    // stalled server) then holds no lock on that row, which a connection given up on would keep
    // until its server noticed, and the next try would wait on.
    auto tally = counted_rows(connection, batch);
    if (!tally) return fail(std::move(tally).error());
    auto removed =
        connection.change(QStringLiteral("DELETE FROM \"Summary\" WHERE \"Batch_Number\" = ?"),
                          {text_parameter(batch)});
    if (!removed) return fail(std::move(removed).error());
    // Its fields have no controls: each keeps the text the summary gives it.
    DataSource Data1(location, QStringLiteral("Summary"));
    auto summarised = summary(**header, Data1, connection, op, &*tally);
    if (!summarised) return fail(std::move(summarised).error());
    if (*summarised != SummaryStatus::Stored) return RecomputeStatus::Refused;
    if (then) {
        if (auto done = then(connection, op); !done) return fail(std::move(done).error());
    }
    return RecomputeStatus::Stored;
}

EditStep summary_after_edit(const DatabaseLocation& location, const std::string& batch,
                            const ImportStep& then) {
    return [location, batch, then](Connection& connection,
                                   Operator& op) -> Result<bool, DatabaseFailure> {
        auto replaced = replace_summary(connection, location, batch, op, then);
        if (!replaced) return fail(std::move(replaced).error());
        return *replaced == RecomputeStatus::Stored;
    };
}

RecomputeStatus recompute_summary(const DatabaseLocation& location, const std::string& batch,
                                  Operator& op, const ImportStep& then) {
    auto failed = [&](const DatabaseFailure& failure) {
        op.tell(failure.message() + summary_not_stored(batch));
        op.set_pointer(Pointer::Default);
        return RecomputeStatus::Failed;
    };
    auto connection = Connection::open(location);
    if (!connection) return failed(connection.error());
    if (auto begun = connection->begin(); !begun) return failed(begun.error());
    auto replaced = replace_summary(*connection, location, batch, op, then);
    if (replaced && *replaced == RecomputeStatus::Stored) {
        if (auto committed = connection->commit(); !committed) replaced = fail(committed.error());
    }
    if (!replaced || *replaced != RecomputeStatus::Stored) connection->rollback();
    if (!replaced) return failed(refusal_for(*connection, replaced.error(), SurveyWork::Correct));
    return *replaced;
}

}  // namespace quarvo
