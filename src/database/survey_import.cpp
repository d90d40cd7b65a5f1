#include "database/survey_import.h"

#include <optional>
#include <utility>

#include "database/record_set.h"
#include "dump/header_check.h"
#include "dump/records.h"
#include "dump/values.h"

namespace quarvo {
namespace {

// Rows of Veh_Data sent with one statement: enough to take the cost of a statement off each
// row, few enough for every engine's limit on parameters.
constexpr std::size_t rows_per_statement = 100;

std::optional<std::string> validation_message(const SurveyHeader& header) {
    if (header.Input_Location.empty()) return "You must input a valid location!";
    if (header.Input_Direction.empty())
        return "You must select the direction of traffic in the survey!";
    if (header.Input_Zone.empty()) return "You must select the survey zone!";
    if (header.Input_Posted_Speed.empty())
        return "You must input the posted speed limit of the survey!";
    return posted_speed_refusal(header.Input_Posted_Speed);
}

bool plain_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A numeric column takes a number only, and both engines must read it alike: plain digits go as
// they are, any other number as its plain decimal text.
std::optional<std::string> number_for_column(std::string_view text) {
    if (plain_digits(text)) return std::string(text);
    auto number = parse_number(text);
    if (!number) return std::nullopt;
    return number_text(*number);
}

std::string quoted_text(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// How an import that stops ends: what the operator is told and the pointer left behind.
struct Stop {
    ImportStatus status;
    std::string message;
    Pointer pointer = Pointer::Default;
};

Result<Done, DatabaseFailure> store_radar_mode(Connection& connection, const std::string& mode) {
    // On PostgreSQL a row that another import changed meanwhile has moved; it is found again.
    for (int attempt = 1;; ++attempt) {
        auto radar = open_table(connection, QStringLiteral("Radar"));
        if (!radar) return fail(std::move(radar).error());
        if (auto edited = radar->Edit(); !edited) return edited;
        radar->Fields("Radar_Mode").Value = mode;
        auto updated = radar->Update();
        auto closed = radar->Close();
        if (!updated && updated.error().problem == DatabaseProblem::RowChanged && attempt < 5)
            continue;
        if (!updated) return updated;
        return closed;
    }
}

class VehicleRows {
  public:
    VehicleRows(Connection& connection, const SurveyHeader& header, std::string batch)
        : connection_(connection), header_(header), batch_(std::move(batch)) {}

    // All rows of the import in one transaction: a failure on the way leaves none of them.
    Result<std::size_t, Stop> store(std::string_view capture) {
        if (auto begun = connection_.begin(); !begun) return engine_stop(begun.error());
        auto written = write_all(capture);
        if (!written) {
            connection_.rollback();
            return written;
        }
        if (auto committed = connection_.commit(); !committed) {
            connection_.rollback();
            return engine_stop(committed.error());
        }
        return written;
    }

  private:
    Result<std::size_t, Stop> write_all(std::string_view capture) {
        auto table = open_table(connection_, QStringLiteral("Veh_Data"));
        if (!table) return engine_stop(table.error());
        table->group_appends(rows_per_statement);
        std::optional<Stop> stop;
        std::size_t position = 0;
        auto visited = visit_vehicle_records(capture, header_, [&](const VehicleRecordView& r) {
            ++position;
            // The extraction has read every offset as a number already.
            std::string offset = number_for_column(r.Offset).value_or(std::string(r.Offset));
            std::optional<std::string> speed;
            // An empty speed field is a vehicle without a measured speed.
            if (!r.Speed.empty()) {
                speed = number_for_column(r.Speed);
                if (!speed) {
                    stop = Stop{ImportStatus::Refused,
                                "Vehicle record " + std::to_string(position) +
                                    " has a speed that is not a number: " + quoted_text(r.Speed) +
                                    ". " + header_only()};
                    return false;
                }
            }
            table->AddNew();
            table->Fields("Batch_Number").Value = batch_;
            table->Fields("Offset").Value = std::move(offset);
            table->Fields("Veh_Direction").Value = std::string(r.Veh_Direction);
            table->Fields("Speed").Value = std::move(speed);
            table->Fields("Time").Value = std::string(r.Time);
            table->Fields("Date").Value = std::string(r.Date);
            if (auto updated = table->Update(); !updated) {
                stop = engine_stop(updated.error()).error;
                return false;
            }
            return true;
        });
        if (!visited) {
            const ExtractionFailure& failure = visited.error();
            if (failure.kind == ExtractionError::NonDateStart)
                return fail(Stop{ImportStatus::Refused, failure.message(), Pointer::Arrow});
            return fail(Stop{ImportStatus::Refused, failure.message() + " " + header_only()});
        }
        if (stop) return fail(std::move(*stop));
        if (auto closed = table->Close(); !closed) return engine_stop(closed.error());
        return *visited;
    }

    std::string header_only() const {
        return "The header of batch " + batch_ +
               " was stored, but none of its vehicle records; choose another trailer letter to "
               "import the survey again.";
    }

    Failure<Stop> engine_stop(const DatabaseFailure& failure) const {
        return fail(Stop{ImportStatus::Failed, failure.message() + " " + header_only()});
    }

    Connection& connection_;
    const SurveyHeader& header_;
    std::string batch_;
};

ImportOutcome stop_with(Operator& op, const Stop& stop) {
    op.tell(stop.message);
    op.set_pointer(stop.pointer);
    return {stop.status, 0};
}

ImportOutcome engine_failure(Operator& op, const DatabaseFailure& failure,
                             const std::string& consequence) {
    return stop_with(op, Stop{ImportStatus::Failed, failure.message() + " " + consequence});
}

}  // namespace

std::string records_added_message(std::size_t count) {
    return std::to_string(count) + " records added";
}

Result<bool, DatabaseFailure> batch_is_stored(Connection& connection, const std::string& batch) {
    // The engine narrows the walk down to the batch; the comparison that decides is exact.
    auto stored = open_dynaset(
        connection,
        QStringLiteral(
            "SELECT DISTINCT \"Batch_Number\" FROM \"Header\" WHERE \"Batch_Number\" = ?"),
        {text_parameter(batch)});
    if (!stored) return fail(std::move(stored).error());
    bool duplicate = false;
    while (!stored->Eof()) {
        const auto& value = stored->Fields("Batch_Number").Value;
        if (value && *value == batch) {
            duplicate = true;
            break;
        }
        stored->MoveNext();
    }
    auto closed = stored->Close();
    if (!closed) return fail(std::move(closed).error());
    return duplicate;
}

Result<HeaderStore, DatabaseFailure> store_header(Connection& connection,
                                                  const SurveyHeader& header,
                                                  const std::string& batch) {
    Result<Done, DatabaseFailure> updated = Done{};
    {
        auto table = open_table(connection, QStringLiteral("Header"));
        if (!table) return fail(std::move(table).error());
        table->AddNew();
        table->Fields("Batch_Number").Value = batch;
        table->Fields("Location_Code").Value = header.Input_Location_Code;
        table->Fields("Location").Value = header.Input_Location;
        table->Fields("Date").Value = header.Input_Batch_Date;
        table->Fields("Time").Value = header.Input_Start_Time;
        table->Fields("Violation_Alert").Value = header.Input_Posted_Speed;
        table->Fields("Blank_Speed").Value = header.Input_Cutoff_Set;
        table->Fields("Alarm_Speed").Value = header.Input_Alarm_Set;
        table->Fields("Radar_Mode").Value = header.Combo1;
        table->Fields("Direction").Value = header.Input_Direction;
        table->Fields("Zone").Value = header.Input_Zone;
        updated = table->Update();
        if (updated) updated = table->Close();
    }
    if (updated) return HeaderStore::Stored;
    if (updated.error().problem == DatabaseProblem::Refused) {
        auto stored = batch_is_stored(connection, batch);
        if (stored && *stored) return HeaderStore::Duplicate;
    }
    return fail(std::move(updated).error());
}

ImportOutcome import_survey(const SurveyHeader& header, std::string_view capture,
                            const DatabaseLocation& location, Operator& op) {
    if (auto refusal = validation_message(header)) {
        op.tell(*refusal);
        return {ImportStatus::Refused, 0};
    }
    const std::string batch = header.Input_Batch_Number;
    op.set_pointer(Pointer::Hourglass);

    const std::string nothing_stored = "Nothing of this survey was stored.";
    auto connection = Connection::open(location);
    if (!connection) return engine_failure(op, connection.error(), nothing_stored);

    auto duplicate = batch_is_stored(*connection, batch);
    if (!duplicate) return engine_failure(op, duplicate.error(), nothing_stored);
    if (*duplicate) return stop_with(op, Stop{ImportStatus::Refused, duplicate_batch_message});

    auto stored = store_header(*connection, header, batch);
    if (!stored) return engine_failure(op, stored.error(), nothing_stored);
    if (*stored == HeaderStore::Duplicate)
        return stop_with(op, Stop{ImportStatus::Refused, duplicate_batch_message});

    if (auto radar = store_radar_mode(*connection, header.Combo1); !radar)
        return engine_failure(op, radar.error(),
                              "The header of batch " + batch +
                                  " was stored, but neither its radar mode nor its vehicle "
                                  "records; choose another trailer letter to import the survey "
                                  "again.");

    auto written = VehicleRows(*connection, header, batch).store(capture);
    if (!written) return stop_with(op, written.error());
    connection->close();

    op.tell(records_added_message(*written));
    op.set_pointer(Pointer::Default);
    return {ImportStatus::Stored, *written};
}

}  // namespace quarvo
