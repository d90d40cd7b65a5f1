#include "database/survey_import.h"

#include <algorithm>
#include <future>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "database/account_rights.h"
#include "database/dump_digest.h"
#include "database/query.h"
#include "database/record_set.h"
#include "database/survey_counts.h"
#include "database/survey_dumps.h"
#include "database/survey_rows.h"
#include "database/vehicle_rows.h"
#include "dump/header_check.h"
#include "dump/records.h"

namespace quarvo {
namespace {

std::optional<std::string> validation_message(const SurveyHeader& header) {
    if (header.Input_Location.empty()) return "You must input a valid location!";
    if (header.Input_Direction.empty())
        return "You must select the direction of traffic in the survey!";
    if (header.Input_Zone.empty()) return "You must select the survey zone!";
    if (header.Input_Posted_Speed.empty())
        return "You must input the posted speed limit of the survey!";
    return posted_speed_refusal(header.Input_Posted_Speed);
}

// How an import that stops ends: what the operator is told and the pointer left behind.
struct Stop {
    ImportStatus status;
    std::string message;
    Pointer pointer = Pointer::Default;
    // The unique index refused the Header row: the batch may have been stored meanwhile.
    bool header_refused = false;
    // A right the account lacks, told once the transaction is rolled back.
    std::optional<DatabaseFailure> not_permitted = std::nullopt;
    // The batches that hold the same capture already.
    std::vector<std::string> stored_as = {};
    // Nothing is kept until the operator says whether to store the capture again all the same.
    bool ask_first = false;
};

Stop engine_stop(const DatabaseFailure& failure) {
    Stop stop{ImportStatus::Failed, failure.message() + " " + nothing_stored_message};
    if (failure.problem == DatabaseProblem::NotPermitted) stop.not_permitted = failure;
    return stop;
}

// A server that went away once it had the commit may still carry it out: the survey may be
// stored, and telling the operator it is not would have the same dump refused as a duplicate.
Stop commit_stop(const DatabaseFailure& failure, const std::string& batch) {
    if (failure.problem != DatabaseProblem::ConnectionLost) return engine_stop(failure);
    return Stop{ImportStatus::Failed,
                failure.message() + " It was lost while the survey was being committed, so batch " +
                    batch +
                    " may have been stored all the same: look for it among the stored surveys "
                    "before importing the dump again."};
}

std::string header_only(const std::string& batch) {
    return "The header of batch " + batch +
           " was stored, but none of its vehicle records; choose another trailer letter to "
           "import the survey again.";
}

// What one pass over the survey decides before anything is stored, and what the summary reads of
// the rows it plans.
struct Plan {
    std::optional<Stop> refusal;       // nothing is stored
    std::optional<Stop> after_header;  // the Header row and the Radar change only
    VehicleTally tally = {};
};

// What a refusal of the survey's texts leaves behind: nothing, or the Header step only.
Stop refusal_stop(const RowRefusal& refusal, const std::string& batch) {
    return Stop{ImportStatus::Refused,
                refusal.message + " " +
                    (refusal.keeps_header ? header_only(batch) : nothing_stored_message)};
}

// The header's texts, decided before the database is touched, so that a text it cannot hold
// never reaches it.
std::optional<Stop> header_stop(const SurveyHeader& header, const std::string& batch) {
    if (auto refusal = header_refusal(header)) return refusal_stop(*refusal, batch);
    return std::nullopt;
}

// The records' part of the plan. It is worked out on a thread of its own while the rows go in
// (they stop at the first record that cannot be stored, which never reaches the database), and
// decides before anything is kept.
Plan plan_records(const SurveyHeader& header, std::string_view capture, const std::string& batch) {
    // The first record that cannot be stored decides; the extraction stops at the first it
    // cannot read.
    std::optional<RowRefusal> refused;
    std::size_t position = 0;
    Plan plan;
    auto visited = visit_vehicle_records(capture, header, [&](const VehicleRecordView& r) {
        auto row = vehicle_columns(r, ++position);
        if (row) {
            plan.tally.add(r.Veh_Direction, row->speed, row->offset);
            return true;
        }
        refused = std::move(row).error();
        return false;
    });
    if (refused && refused->keeps_header)
        plan.after_header = refusal_stop(*refused, batch);
    else if (refused)
        plan.refusal = refusal_stop(*refused, batch);
    else if (!visited && visited.error().kind == ExtractionError::NonDateStart)
        plan.after_header = Stop{ImportStatus::Refused, visited.error().message(), Pointer::Arrow};
    else if (!visited)
        plan.after_header =
            Stop{ImportStatus::Refused, visited.error().message() + " " + header_only(batch)};
    return plan;
}

Result<Done, DatabaseFailure> store_radar_mode(Connection& connection, const std::string& mode) {
    // On PostgreSQL a row that another program changed meanwhile has moved; it is found again.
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

// Every record's row, grouped into few statements; the plan has found every record storable.
Result<std::size_t, Stop> store_vehicle_rows(Connection& connection, const SurveyHeader& header,
                                             std::string_view capture, const std::string& batch) {
    VehicleRowWriter rows(connection);
    std::optional<Stop> stop;
    std::size_t position = 0;
    auto visited = visit_vehicle_records(capture, header, [&](const VehicleRecordView& r) {
        auto row = vehicle_columns(r, ++position);
        if (!row) {
            stop = refusal_stop(row.error(), batch);
            return false;
        }
        // In the order of the Veh_Data fields.
        const VehicleRow values = {
            batch,
            row->offset,
            r.Veh_Direction,
            row->speed ? std::optional<std::string_view>(*row->speed) : std::nullopt,
            r.Time,
            r.Date};
        if (auto added = rows.add(values); !added) {
            stop = engine_stop(added.error());
            return false;
        }
        return true;
    });
    if (stop) return fail(std::move(*stop));
    if (!visited) return fail(Stop{ImportStatus::Refused, visited.error().message()});
    if (auto finished = rows.finish(); !finished) return fail(engine_stop(finished.error()));
    return *visited;
}

// The survey's count of vehicles beside it, for the lists of stored surveys.
Result<std::size_t, Stop> counted(Connection& connection, const std::string& batch,
                                  std::size_t vehicles) {
    if (auto stored = store_vehicle_count(connection, batch, vehicles); !stored)
        return fail(engine_stop(stored.error()));
    return vehicles;
}

// What the last step tells, held until the import has told its own count.
class HeldOperator : public Operator {
  public:
    void tell(const std::string& text) override { held_.emplace_back(text); }
    void set_pointer(Pointer pointer) override { held_.emplace_back(pointer); }
    void replay(Operator& op) const {
        for (const auto& item : held_) {
            if (const auto* text = std::get_if<std::string>(&item))
                op.tell(*text);
            else
                op.set_pointer(std::get<Pointer>(item));
        }
    }

  private:
    std::vector<std::variant<std::string, Pointer>> held_;
};

// The raw dump, compressed on a thread of its own while the rows go in.
using PendingDump = std::future<Result<DumpToStore, std::string>>;

// What a thread of its own works out, taken once when it is needed.
template <class T>
class Pending {
  public:
    explicit Pending(std::future<T> pending) : pending_(std::move(pending)) {}
    const T& get() {
        if (!value_) value_ = pending_.get();
        return *value_;
    }

  private:
    std::future<T> pending_;
    std::optional<T> value_;
};

// The plan of the records; the digest of the capture.
using PendingPlan = Pending<Plan>;
using PendingDigest = Pending<std::string>;

// The rows go in after this mark, so that a plan that stops after the Header step takes them
// out again, the Header row and the radar mode staying.
const QString records_mark = QStringLiteral("SAVEPOINT \"records\"");
const QString back_to_records_mark = QStringLiteral("ROLLBACK TO SAVEPOINT \"records\"");

// The batches whose dump is the capture and whose vehicles are stored: a survey whose import
// stopped after its Header step counts none, and is stored again once its header is corrected.
Result<std::vector<std::string>, DatabaseFailure> surveys_of_capture(Connection& connection,
                                                                     const std::string& digest) {
    auto holding = batches_with_digest(connection, digest);
    if (!holding) return holding;
    std::vector<std::string> surveys;
    for (std::string& batch : *holding) {
        auto counted = batch_has_rows(connection, QStringLiteral("Veh_Data"), batch);
        if (!counted) return fail(std::move(counted).error());
        if (*counted) surveys.push_back(std::move(batch));
    }
    return surveys;
}

// Whether the operator wants the capture stored again under `batch`, with the pointer waiting on
// the answer, not on the import.
bool store_again(Operator& op, const std::vector<std::string>& stored_as,
                 const std::string& batch) {
    op.set_pointer(Pointer::Default);
    const bool again = op.ask(stored_again_question(stored_as, batch));
    if (again) op.set_pointer(Pointer::Hourglass);
    return again;
}

Result<Done, Stop> store_dump(Connection& connection, const std::string& batch,
                              PendingDump& pending, const std::string& digest) {
    auto dump = pending.get();
    if (!dump)
        return fail(Stop{ImportStatus::Failed, "The survey's raw dump cannot be compressed (" +
                                                   dump.error() + "). " + nothing_stored_message});
    dump->digest = digest;
    if (auto kept = store_survey_dump(connection, batch, *dump); !kept)
        return fail(engine_stop(kept.error()));
    return Done{};
}

// Everything the import writes, inside its transaction: the duplicate check, the Header row and
// the radar mode, then, unless the plan stops after the Header step, every vehicle row and the
// last step. Returns the number of vehicle rows.
// The capture as the import stores it, with its digest, and whether the operator has said to
// store it again under another batch.
struct CaptureToStore {
    std::string_view capture;
    PendingDump& dump;
    PendingDigest& digest;
    bool again = false;
};

// Once the Header row shows that the database takes the survey: the batches that hold the
// capture already, to be asked about before anything more is written.
std::optional<Stop> stored_already(Connection& connection, const CaptureToStore& stored_capture) {
    if (stored_capture.again) return std::nullopt;
    auto holding = surveys_of_capture(connection, stored_capture.digest.get());
    if (!holding) return engine_stop(holding.error());
    if (holding->empty()) return std::nullopt;
    Stop ask{ImportStatus::Refused, {}};
    ask.stored_as = std::move(holding).value();
    ask.ask_first = true;
    return ask;
}

Result<std::size_t, Stop> write_survey(Connection& connection, const SurveyHeader& header,
                                       CaptureToStore& stored_capture, const std::string& batch,
                                       PendingPlan& planned, const ImportStep& last_step,
                                       Operator& later) {
    const std::string_view capture = stored_capture.capture;
    PendingDump& dump = stored_capture.dump;
    auto duplicate = batch_is_stored(connection, batch);
    if (!duplicate) return fail(engine_stop(duplicate.error()));
    // A survey the database cannot hold is told so before its batch number.
    if (*duplicate && planned.get().refusal) return fail(*planned.get().refusal);
    if (*duplicate) return fail(Stop{ImportStatus::Refused, duplicate_batch_message});

    auto stored = store_header(connection, header, batch);
    if (!stored) {
        Stop stop = engine_stop(stored.error());
        stop.header_refused = stored.error().problem == DatabaseProblem::Refused;
        return fail(std::move(stop));
    }
    if (*stored == HeaderStore::Duplicate)
        return fail(Stop{ImportStatus::Refused, duplicate_batch_message});
    if (auto radar = store_radar_mode(connection, header.Combo1); !radar)
        return fail(engine_stop(radar.error()));
    if (auto again = stored_already(connection, stored_capture)) return fail(std::move(*again));
    // Rows of this number that another program left without a Header row would be read by the
    // summary's statements, and are not among the plan's counts.
    auto stored_before = batch_has_rows(connection, QStringLiteral("Veh_Data"), batch);
    if (!stored_before) return fail(engine_stop(stored_before.error()));
    if (auto marked = connection.execute(records_mark); !marked)
        return fail(engine_stop(marked.error()));

    auto written = store_vehicle_rows(connection, header, capture, batch);
    const Plan& plan = planned.get();
    if (plan.refusal) return fail(*plan.refusal);
    if (plan.after_header) {
        if (auto back = connection.execute(back_to_records_mark); !back)
            return fail(engine_stop(back.error()));
        if (auto kept = store_dump(connection, batch, dump, stored_capture.digest.get()); !kept)
            return fail(std::move(kept).error());
        return counted(connection, batch, 0);
    }
    if (!written) return written;
    if (auto count = counted(connection, batch, *written); !count) return count;
    if (auto kept = store_dump(connection, batch, dump, stored_capture.digest.get()); !kept)
        return fail(std::move(kept).error());
    if (last_step) {
        const StoredRows rows{*stored_before ? nullptr : &plan.tally};
        if (auto done = last_step(connection, later, rows); !done)
            return fail(engine_stop(done.error()));
    }
    return written;
}

// The page cache of the import's SQLite connection holds as many bytes as the dump has
// characters: at least the pages where the batch's new rows go (one for each speed and direction
// of the index, about 200 of 16 KiB), at most 64 MiB, past which a larger cache saved little. A
// cache that held the whole transaction took four to five times the dump.
Result<Done, DatabaseFailure> fit_page_cache(Connection& connection, std::size_t dump_size) {
    if (connection.engine() != Engine::SQLite) return Done{};
    constexpr std::size_t least_kib = 2048;
    constexpr std::size_t most_kib = 65536;
    const std::size_t kib = std::clamp(dump_size / 1024, least_kib, most_kib);
    return connection.execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kib));
}

// A right the account lacks, in the words of the import's refusals.
Stop refused_right(Connection& connection, const DatabaseFailure& failure) {
    return engine_stop(refusal_for(connection, failure, SurveyWork::Import));
}

ImportOutcome stop_with(Operator& op, const Stop& stop) {
    // An operator who said No to storing a capture again has been told enough.
    if (!stop.message.empty()) op.tell(stop.message);
    op.set_pointer(stop.pointer);
    return {stop.status, 0, stop.stored_as};
}

}  // namespace

std::string records_added_message(std::size_t count) {
    return std::to_string(count) + " records added";
}

std::string batches_words(const std::vector<std::string>& batches) {
    std::string words = batches.size() == 1 ? "batch " : "batches ";
    for (std::size_t i = 0; i < batches.size(); ++i) {
        if (i > 0) words += i + 1 == batches.size() ? " and " : ", ";
        words += batches[i];
    }
    return words;
}

std::string stored_again_question(const std::vector<std::string>& stored_as,
                                  const std::string& batch) {
    return "This download is already stored as " + batches_words(stored_as) +
           ". Store it again as " + batch + "?";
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
                            const DatabaseLocation& location, Operator& op,
                            const ImportStep& last_step, const CaptureOrigin& origin) {
    if (auto refusal = validation_message(header)) {
        op.tell(*refusal);
        return {ImportStatus::Refused, 0};
    }
    const std::string batch = header.Input_Batch_Number;
    op.set_pointer(Pointer::Hourglass);

    if (auto refused = header_stop(header, batch)) return stop_with(op, *refused);
    PendingPlan planned(
        std::async(std::launch::async | std::launch::deferred,
                   [&header, capture, &batch] { return plan_records(header, capture, batch); }));
    // Compressed beside the import's own work, which it would otherwise lengthen; where no
    // thread can be had, when it is stored.
    PendingDump dump = std::async(std::launch::async | std::launch::deferred,
                                  [capture, &origin] { return prepare_dump(capture, origin); });
    // Worked out while the database opens and takes the Header row, after which the question of
    // storing it again needs it.
    PendingDigest digest(std::async(std::launch::async | std::launch::deferred,
                                    [capture] { return dump_digest(capture); }));

    // A survey the database cannot hold is refused so, whatever the database says.
    const auto database_stop = [&planned](const DatabaseFailure& failure) {
        const std::optional<Stop>& refusal = planned.get().refusal;
        return refusal ? *refusal : engine_stop(failure);
    };
    auto connection = Connection::open(location);
    if (!connection) return stop_with(op, database_stop(connection.error()));
    if (auto fitted = fit_page_cache(*connection, capture.size()); !fitted)
        return stop_with(op, database_stop(fitted.error()));
    HeldOperator later;
    CaptureToStore stored_capture{capture, dump, digest};
    Result<std::size_t, Stop> written = std::size_t{0};
    // Twice at most: a capture stored already is asked about with the write lock let go, and
    // written from the start after a Yes.
    for (;;) {
        if (auto begun = connection->begin(); !begun)
            return stop_with(op, database_stop(begun.error()));
        written =
            write_survey(*connection, header, stored_capture, batch, planned, last_step, later);
        if (written || !written.error().ask_first) break;
        connection->rollback();
        if (!store_again(op, written.error().stored_as, batch))
            return stop_with(op, std::move(written).error());
        stored_capture.again = true;
    }
    if (!written) {
        connection->rollback();
        Stop stop = std::move(written).error();
        if (stop.not_permitted) stop = refused_right(*connection, *stop.not_permitted);
        if (stop.header_refused) {
            auto stored = batch_is_stored(*connection, batch);
            if (stored && *stored) stop = Stop{ImportStatus::Refused, duplicate_batch_message};
        }
        return stop_with(op, stop);
    }
    if (auto committed = connection->commit(); !committed) {
        connection->rollback();
        return stop_with(op, commit_stop(committed.error(), batch));
    }
    connection->close();
    if (const Plan& plan = planned.get(); plan.after_header)
        return stop_with(op, *plan.after_header);

    op.tell(records_added_message(*written));
    op.set_pointer(Pointer::Default);
    later.replay(op);
    return {ImportStatus::Stored, *written};
}

}  // namespace quarvo
