#include "database/survey_copy.h"

#include <QFileInfo>

#include <optional>
#include <utility>
#include <variant>

#include "database/account_rights.h"
#include "database/connection.h"
#include "database/kept_digests.h"
#include "database/query.h"
#include "database/read_snapshot.h"
#include "database/schema.h"
#include "database/stored_survey_rows.h"
#include "database/survey_delete.h"
#include "database/vehicle_columns.h"
#include "database/vehicle_rows.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// How often the progress hears of the vehicle rows.
constexpr std::uint64_t rows_between_news = 16384;
// The page cache of each SQLite connection of a copy: the hot pages of the batch's index and the
// last pages of its table, not the whole transaction (the default cache would hold every page a
// survey of a million vehicles writes, over 100 MB).
constexpr int copy_page_cache_kib = 16 * 1024;

struct Side {
    Connection connection;
    SurveySchema schema;
};

// The digest of one survey on one side: its parts, what of them is kept beside the survey, and
// what the side kept before.
struct SideDigest {
    SurveyParts parts;
    std::string digest;
    KeptDigest kept;
    std::optional<KeptDigest> kept_before;
};

// Why a survey is not copied, when it is no failure of a database.
struct Declined {
    CopyOutcome outcome;
    std::string detail;
};

// A step of one survey's copy: done, declined for the survey alone, or failed.
template <class T>
using SurveyStep = Result<T, std::variant<Declined, DatabaseFailure>>;

Result<Done, DatabaseFailure> settle(Connection& connection) {
    if (connection.engine() == Engine::SQLite)
        return connection.execute(
            QStringLiteral("PRAGMA cache_size = -%1").arg(copy_page_cache_kib));
    // Every digit of a double, which the digest and the target need (PostgreSQL before version 12
    // writes fifteen otherwise).
    return connection.execute(QStringLiteral("SET extra_float_digits = 3"));
}

Result<Side, DatabaseFailure> side_of(Result<Connection, DatabaseFailure> opened) {
    if (!opened) return fail(std::move(opened).error());
    if (auto settled = settle(*opened); !settled) return fail(std::move(settled).error());
    auto schema = SurveySchema::read(*opened);
    if (!schema) return fail(std::move(schema).error());
    return Side{std::move(opened).value(), std::move(schema).value()};
}

// What tells one database from another: an SQLite file's own path; a server's database, its start
// and the database's number on it.
Result<std::string, DatabaseFailure> identity(const DatabaseLocation& location,
                                              Connection& opened) {
    if (location.engine == Engine::SQLite)
        return "file " + to_latin1(QFileInfo(location.file).canonicalFilePath());
    auto row = Query::run(
        opened, QStringLiteral("SELECT current_database() || ' ' || "
                               "pg_postmaster_start_time() || ' ' || (SELECT oid FROM "
                               "pg_database WHERE datname = current_database()) AS \"Is\""));
    if (!row) return fail(std::move(row).error());
    const Query::Column is = row->column("Is");
    std::string found = row->next() ? row->text(is).value_or(std::string()) : std::string();
    if (auto finished = row->finish(); !finished) return fail(std::move(finished).error());
    return "server " + found;
}

std::string differing_tables(const SurveyParts& a, const SurveyParts& b) {
    std::vector<std::string> names;
    for (std::size_t t = 0; t < a.size(); ++t)
        if (!(a[t] == b[t])) names.emplace_back(survey_row_tables[t].name);
    std::string words;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) words += i + 1 == names.size() ? " and " : ", ";
        words += names[i];
    }
    return words;
}

SurveyCopied survey_copied(const std::string& batch, CopyOutcome outcome, std::string detail = {}) {
    SurveyCopied copied;
    copied.batch = batch;
    copied.outcome = outcome;
    copied.detail = std::move(detail);
    return copied;
}

class Copier {
  public:
    Copier(const CopyRequest& request, CopyProgress& progress, Side source, Side target,
           std::optional<Side> writer)
        : request_(request),
          progress_(progress),
          source_(std::move(source)),
          target_(std::move(target)),
          writer_(std::move(writer)) {}

    Result<Done, CopyStop> run();

  private:
    Result<SurveyCopied, CopyStop> copy_one(const std::string& batch);
    SurveyStep<SurveyCopied> compare_stored(const std::string& batch,
                                            const SurveyRows& source_rows);
    SurveyStep<SurveyCopied> write_copy(const std::string& batch);
    SurveyStep<TablePart> stream_vehicles(const std::string& batch, std::uint64_t vehicles);
    SurveyStep<SideDigest> digest_of(Side& side, const std::string& batch, SurveyRows rows,
                                     bool full);
    using Keeping = std::vector<std::pair<std::string, KeptDigest>>;
    static void keep_later(const Side& side, Keeping& keeping, const std::string& batch,
                           const SideDigest& digest);
    static void keep_all(Side& side, Keeping& keeping);
    void keep_everything();
    Result<Done, DatabaseFailure> remove_from_source(SurveyCopied& copied,
                                                     const std::string& digest);

    const CopyRequest& request_;
    CopyProgress& progress_;
    Side source_;
    Side target_;
    std::optional<Side> writer_;  // the source, where this user may write it
    // Of the survey being copied: the source's digest, from the rows the copy read.
    std::optional<SideDigest> source_digest_;
    bool lost_at_commit_ = false;
    // Digests worked out afresh, kept a few surveys at a time.
    Keeping target_keeping_;
    Keeping source_keeping_;
};

SurveyStep<SideDigest> Copier::digest_of(Side& side, const std::string& batch, SurveyRows rows,
                                         bool full) {
    SideDigest digest;
    if (side.schema.kept_digests) {
        auto read = read_kept_digest(side.connection, batch);
        if (!read) return fail(std::move(read).error());
        digest.kept_before = std::move(read).value();
    }
    const std::optional<KeptDigest>& kept = digest.kept_before;
    // Trusted only while it fits the survey (kept_digests.h).
    const bool has_dump = !rows.tables[dumps_table].empty();
    const bool fits = !full && kept && rows.vehicle_count() == kept->vehicles.rows &&
                      rows.capture_digest() == kept->capture && kept->dump.has_value() == has_dump;
    if (!fits && rows.dump == DumpBytes::Left && has_dump) {
        auto with_dump = read_survey_rows(side.connection, side.schema, batch, DumpBytes::Hashed);
        if (!with_dump) return fail(std::move(with_dump).error());
        rows = std::move(with_dump).value();
    }
    auto parts = parts_of(rows, fits ? kept->dump : std::nullopt);
    if (!parts) return fail(Declined{CopyOutcome::Unreadable, "a text beyond Latin-1"});
    digest.parts = *parts;
    if (fits) {
        digest.parts[vehicle_table] = kept->vehicles;
        digest.kept = *kept;
    } else {
        auto vehicles = vehicle_part(side.connection, batch);
        if (!vehicles && vehicles.error().problem == DatabaseProblem::Unreadable)
            return fail(Declined{CopyOutcome::Unreadable, vehicles.error().detail});
        if (!vehicles) return fail(std::move(vehicles).error());
        digest.parts[vehicle_table] = *vehicles;
        digest.kept = KeptDigest{*vehicles, rows.dump_hash(), rows.capture_digest()};
    }
    digest.digest = survey_digest(digest.parts);
    return digest;
}

// A digest worked out afresh is kept where the side keeps digests and this user may write them,
// a few surveys at a time in a transaction of their own, which an account that may not add to a
// stored survey is refused, as is fine: the digests are worked out again next time.
void Copier::keep_later(const Side& side, Keeping& keeping, const std::string& batch,
                        const SideDigest& digest) {
    if (!side.schema.digests_added || digest.kept_before == digest.kept) return;
    keeping.emplace_back(batch, digest.kept);
}

void Copier::keep_all(Side& side, Keeping& keeping) {
    if (keeping.empty()) return;
    const Keeping kept = std::move(keeping);
    keeping.clear();
    if (!side.connection.begin()) return;
    for (const auto& [batch, digest] : kept)
        if (!store_kept_digest(side.connection, batch, digest)) {
            side.connection.rollback();
            return;
        }
    if (!side.connection.commit()) side.connection.rollback();
}

void Copier::keep_everything() {
    keep_all(target_, target_keeping_);
    if (writer_) keep_all(*writer_, source_keeping_);
}

SurveyStep<SurveyCopied> Copier::compare_stored(const std::string& batch,
                                                const SurveyRows& source_rows) {
    auto target_rows = read_survey_rows(target_.connection, target_.schema, batch, DumpBytes::Left);
    if (!target_rows) return fail(std::move(target_rows).error());
    // A survey to move is compared row by row: its removal rests on it.
    auto there = digest_of(target_, batch, *target_rows, request_.move);
    if (!there) return fail(std::move(there).error());
    auto here = digest_of(source_, batch, source_rows, request_.move);
    if (!here) return fail(std::move(here).error());
    target_.connection.rollback();
    SurveyCopied copied = survey_copied(batch, CopyOutcome::AlreadyThere);
    if (here->digest != there->digest) {
        copied.outcome = CopyOutcome::OtherSurvey;
        return copied;
    }
    copied.outcome = CopyOutcome::AlreadyThere;
    copied.vehicles = there->parts[vehicle_table].rows;
    keep_later(target_, target_keeping_, batch, *there);
    source_digest_ = std::move(here).value();
    return copied;
}

SurveyStep<TablePart> Copier::stream_vehicles(const std::string& batch, std::uint64_t vehicles) {
    TableRows rows(TableRows::Order::ByOffset);
    RowEncoding encoding;
    VehicleRowWriter writer(target_.connection);
    std::optional<DatabaseFailure> unwritten;
    auto read = read_vehicle_columns(
        source_.connection, batch, veh_data_fields,
        [&](ColumnTexts values) {
            if (unwritten) return;
            VehicleRow row;
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = values[i];
            if (auto added = writer.add(row); !added) unwritten = std::move(added).error();
            add_vehicle_row(rows, encoding, values);
            if (rows.rows() % rows_between_news == 0) progress_.rows(batch, rows.rows(), vehicles);
        },
        VehicleRead{.exact = true});
    if (unwritten) return fail(std::move(*unwritten));
    if (!read && read.error().problem == DatabaseProblem::Unreadable)
        return fail(Declined{CopyOutcome::Unreadable, read.error().detail});
    if (!read) return fail(std::move(read).error());
    if (auto finished = writer.finish(); !finished) return fail(std::move(finished).error());
    progress_.rows(batch, rows.rows(), vehicles);
    if (rows.in_order()) return rows.finish();
    auto ordered = vehicle_part(source_.connection, batch);
    if (!ordered) return fail(std::move(ordered).error());
    return *ordered;
}

SurveyStep<SurveyCopied> Copier::write_copy(const std::string& batch) {
    auto rows = read_survey_rows(source_.connection, source_.schema, batch, DumpBytes::Read);
    if (!rows) return fail(std::move(rows).error());
    auto source_parts = parts_of(*rows, std::nullopt);
    if (!source_parts) return fail(Declined{CopyOutcome::Unreadable, "a text beyond Latin-1"});
    // Rows left by a survey deleted by other means give way; only then is a deletion asked for.
    for (std::size_t t = 0; t < survey_row_tables.size(); ++t) {
        auto leftover = has_leftover_rows(target_.connection, target_.schema, batch, t);
        if (!leftover) return fail(std::move(leftover).error());
        if (*leftover) {
            if (auto removed = remove_batch_rows(target_.connection, batch, t); !removed)
                return fail(std::move(removed).error());
        }
    }
    for (std::size_t t = 0; t < survey_row_tables.size(); ++t) {
        if (t == vehicle_table) {
            auto vehicles = stream_vehicles(batch, rows->vehicle_count().value_or(0));
            if (!vehicles) return fail(std::move(vehicles).error());
            (*source_parts)[vehicle_table] = *vehicles;
        } else if (auto written = write_survey_rows(target_.connection, *rows, t); !written) {
            return fail(std::move(written).error());
        }
    }
    const TablePart& vehicles = (*source_parts)[vehicle_table];
    SideDigest here{*source_parts, survey_digest(*source_parts),
                    KeptDigest{vehicles, rows->dump_hash(), rows->capture_digest()}, std::nullopt};
    // The check: the target's rows as it holds them now, read back.
    auto target_rows =
        read_survey_rows(target_.connection, target_.schema, batch, DumpBytes::Hashed);
    if (!target_rows) return fail(std::move(target_rows).error());
    auto there = digest_of(target_, batch, *target_rows, true);
    if (!there) return fail(std::move(there).error());
    SurveyCopied copied = survey_copied(batch, CopyOutcome::Copied);
    if (there->digest != here.digest) {
        target_.connection.rollback();
        copied.outcome = CopyOutcome::CheckFailed;
        copied.detail = differing_tables(here.parts, there->parts);
        return copied;
    }
    if (target_.schema.digests_added) {
        if (auto kept = store_kept_digest(target_.connection, batch, there->kept); !kept)
            return fail(std::move(kept).error());
    }
    if (auto committed = target_.connection.commit(); !committed) {
        lost_at_commit_ = committed.error().problem == DatabaseProblem::ConnectionLost;
        return fail(std::move(committed).error());
    }
    copied.vehicles = there->parts[vehicle_table].rows;
    if (source_.schema.kept_digests) {
        auto before = read_kept_digest(source_.connection, batch);
        if (before) here.kept_before = std::move(before).value();
    }
    source_digest_ = std::move(here);
    return copied;
}

Result<Done, DatabaseFailure> Copier::remove_from_source(SurveyCopied& copied,
                                                         const std::string& digest) {
    if (!writer_)
        return fail(DatabaseFailure{DatabaseProblem::ReadOnly, source_.connection.place(),
                                    "the surveys copied cannot be removed from it"});
    Connection& connection = writer_->connection;
    if (auto begun = connection.begin(); !begun) return begun;
    // Under the write lock, the survey as it is now: removed only if it is still the one checked.
    auto rows = read_survey_rows(connection, writer_->schema, copied.batch, DumpBytes::Hashed);
    if (!rows) {
        connection.rollback();
        return fail(std::move(rows).error());
    }
    auto now = digest_of(*writer_, copied.batch, std::move(rows).value(), true);
    if (!now && std::holds_alternative<DatabaseFailure>(now.error())) {
        connection.rollback();
        return fail(std::get<DatabaseFailure>(std::move(now).error()));
    }
    if (!now || now->digest != digest) {
        connection.rollback();
        copied.not_removed = "it changed there while it was copied";
        return Done{};
    }
    auto removed = remove_survey(connection, copied.batch);
    Result<Done, DatabaseFailure> committed = Done{};
    if (!removed)
        committed = fail(std::move(removed).error());
    else
        committed = connection.commit();
    if (!committed) {
        connection.rollback();
        return fail(refusal_for(connection, std::move(committed).error(), SurveyWork::Delete));
    }
    copied.removed = true;
    return Done{};
}

Result<SurveyCopied, CopyStop> Copier::copy_one(const std::string& batch) {
    const auto stop = [&](DatabaseFailure failure) {
        // A right the account lacks on the target, in the words of the import's refusals; its
        // transaction is rolled back by then.
        if (failure.problem == DatabaseProblem::NotPermitted &&
            failure.place == target_.connection.place())
            failure = refusal_for(target_.connection, std::move(failure), SurveyWork::Import);
        CopyStop stopped{batch, std::move(failure)};
        stopped.maybe_copied = lost_at_commit_;
        return fail(std::move(stopped));
    };
    source_digest_.reset();
    lost_at_commit_ = false;
    if (auto begun = begin_snapshot(source_.connection); !begun) return stop(begun.error());
    SurveyStep<SurveyCopied> step = survey_copied(batch, CopyOutcome::NotStored);
    auto rows = read_survey_rows(source_.connection, source_.schema, batch, DumpBytes::Left);
    if (!rows) {
        step = fail(std::move(rows).error());
    } else if (rows->stored()) {
        auto begun = target_.connection.begin();
        auto held = begun ? batch_has_rows(target_.connection, QStringLiteral("Header"), batch)
                          : Result<bool, DatabaseFailure>(fail(std::move(begun).error()));
        if (!held)
            step = fail(std::move(held).error());
        else
            step = *held ? compare_stored(batch, *rows) : write_copy(batch);
        if (!step) target_.connection.rollback();
    }
    end_snapshot(source_.connection);
    if (!step && std::holds_alternative<DatabaseFailure>(step.error()))
        return stop(std::get<DatabaseFailure>(std::move(step).error()));
    if (!step) {
        const Declined declined = std::get<Declined>(std::move(step).error());
        return survey_copied(batch, declined.outcome, declined.detail);
    }
    SurveyCopied copied = std::move(step).value();
    // A survey that stays in the source keeps its digest there, for the next copy.
    if (source_digest_ && writer_ && !request_.move)
        keep_later(*writer_, source_keeping_, batch, *source_digest_);
    const bool kept_there =
        copied.outcome == CopyOutcome::Copied || copied.outcome == CopyOutcome::AlreadyThere;
    if (request_.move && kept_there && source_digest_) {
        if (auto removed = remove_from_source(copied, source_digest_->digest); !removed) {
            progress_.done(copied);
            return fail(CopyStop{batch, std::move(removed).error(), true});
        }
    }
    return copied;
}

Result<Done, CopyStop> Copier::run() {
    constexpr std::size_t keeping_at_once = 16;
    for (const std::string& batch : request_.batches) {
        if (progress_.stopping()) break;
        auto copied = copy_one(batch);
        if (!copied) {
            keep_everything();
            return fail(std::move(copied).error());
        }
        progress_.done(*copied);
        if (target_keeping_.size() + source_keeping_.size() >= keeping_at_once) keep_everything();
    }
    keep_everything();
    return Done{};
}

// Both databases opened, the target made and brought up to date, the source too where this user
// may write it.
Result<Copier*, CopyStop> open_both(const CopyRequest& request, CopyProgress& progress,
                                    std::optional<Copier>& copier) {
    const auto stop = [](DatabaseFailure failure) {
        return fail(CopyStop{{}, std::move(failure)});
    };
    // Brought up to date first, so that the reads find the tables its upgrade makes.
    std::optional<Side> writer;
    std::optional<DatabaseFailure> unwritable;
    auto opened = Connection::open(request.from);
    Result<Done, DatabaseFailure> ready =
        opened ? ensure_schema(*opened) : Result<Done, DatabaseFailure>(fail(opened.error()));
    auto side =
        ready ? side_of(std::move(opened)) : Result<Side, DatabaseFailure>(fail(ready.error()));
    if (side)
        writer = std::move(side).value();
    else
        unwritable = std::move(side).error();
    // What is to be moved must be removed from the source.
    if (request.move && unwritable) return stop(std::move(*unwritable));
    auto source = side_of(Connection::open_for_reading(request.from));
    if (!source) return stop(std::move(source).error());
    if (!source->schema.has(header_table) || !source->schema.has(vehicle_table))
        return stop(source->connection.failure(DatabaseProblem::MissingSchema,
                                               "the tables of the surveys"));
    if (auto prepared = prepare_database(request.to); !prepared)
        return stop(std::move(prepared).error());
    auto target = side_of(Connection::open(request.to));
    if (!target) return stop(std::move(target).error());
    if (const std::string missing = target->schema.missing(); !missing.empty())
        return stop(target->connection.failure(DatabaseProblem::MissingSchema, missing));
    auto from = identity(request.from, source->connection);
    if (!from) return stop(std::move(from).error());
    auto to = identity(request.to, target->connection);
    if (!to) return stop(std::move(to).error());
    if (*from == *to)
        return stop(target->connection.failure(
            DatabaseProblem::BadAddress, "it is the survey database the surveys are copied from"));
    copier.emplace(request, progress, std::move(source).value(), std::move(target).value(),
                   std::move(writer));
    return &*copier;
}

}  // namespace

Result<Done, CopyStop> copy_surveys(const CopyRequest& request, CopyProgress& progress) {
    std::optional<Copier> copier;
    auto opened = open_both(request, progress, copier);
    if (!opened) return fail(std::move(opened).error());
    return (*opened)->run();
}

}  // namespace quarvo
