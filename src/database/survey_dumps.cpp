#include "database/survey_dumps.h"

#include <chrono>
#include <utility>

#include "database/catalog.h"
#include "database/query.h"
#include "database/read_snapshot.h"
#include "database/survey_import.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

QVariant optional_text(const std::string& text) {
    return text.empty() ? QVariant() : text_parameter(text);
}

std::uint64_t count_of(const std::optional<std::string>& text) {
    if (!text) return 0;
    std::uint64_t count = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return count;
        count = count * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return count;
}

DumpReadFailure read_failure(const DatabaseFailure& failure) {
    return DumpReadFailure{failure.message()};
}

}  // namespace

QString survey_dumps_creation(Engine engine) {
    return QLatin1String("CREATE TABLE ") + quoted(survey_dumps_table) +
           QLatin1String(" (\"Batch_Number\" TEXT NOT NULL PRIMARY KEY, \"Dump\" ") +
           QLatin1String(engine == Engine::SQLite ? "BLOB" : "BYTEA") +
           QLatin1String(
               " NOT NULL, \"Characters\" BIGINT NOT NULL, \"Received_At\" TEXT NOT NULL, "
               "\"Source\" TEXT, \"Early_End\" TEXT)");
}

Result<bool, DatabaseFailure> dumps_kept(Connection& connection) {
    auto tables = table_names(connection);
    if (!tables) return fail(std::move(tables).error());
    return listed(connection, *tables, survey_dumps_table);
}

Result<DumpToStore, std::string> prepare_dump(std::string_view capture,
                                              const CaptureOrigin& origin) {
    auto compressed = compress_dump(capture);
    if (!compressed) return fail(std::move(compressed).error());
    DownloadFacts facts;
    facts.characters = capture.size();
    facts.received_at = origin.received_at.empty() ? utc_timestamp(std::chrono::system_clock::now())
                                                   : origin.received_at;
    facts.source = origin.source;
    facts.early_end = std::string(origin.reason());
    return DumpToStore{std::move(compressed).value(), std::move(facts)};
}

Result<Done, DatabaseFailure> store_survey_dump(Connection& connection, const std::string& batch,
                                                const DumpToStore& dump) {
    auto kept = dumps_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept) return Done{};
    // A dump left by a survey whose rows were removed by other means gives way to the new one.
    // Only then is a deletion asked for, which an office's importing account may not make.
    auto leftover = batch_has_rows(connection, from_latin1(survey_dumps_table), batch);
    if (!leftover) return fail(std::move(leftover).error());
    if (*leftover) {
        if (auto removed = remove_survey_dump(connection, batch); !removed) return removed;
    }
    auto stored = connection.change(
        QLatin1String("INSERT INTO ") + quoted(survey_dumps_table) +
            QLatin1String(" (\"Batch_Number\", \"Dump\", \"Characters\", \"Received_At\", "
                          "\"Source\", \"Early_End\") VALUES (?, ?, ?, ?, ?, ?)"),
        {text_parameter(batch), QVariant(dump.compressed),
         QVariant(static_cast<qulonglong>(dump.facts.characters)),
         text_parameter(dump.facts.received_at), optional_text(dump.facts.source),
         optional_text(dump.facts.early_end)});
    if (!stored) return fail(std::move(stored).error());
    return Done{};
}

Result<Done, DatabaseFailure> remove_survey_dump(Connection& connection, const std::string& batch) {
    auto kept = dumps_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept) return Done{};
    auto removed = connection.change(QLatin1String("DELETE FROM ") + quoted(survey_dumps_table) +
                                         QLatin1String(" WHERE \"Batch_Number\" = ?"),
                                     {text_parameter(batch)});
    if (!removed) return fail(std::move(removed).error());
    return Done{};
}

Result<std::optional<DownloadFacts>, DatabaseFailure> download_facts(Connection& connection,
                                                                     const std::string& batch) {
    auto kept = dumps_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept) return std::optional<DownloadFacts>();
    auto row =
        Query::run(connection,
                   QLatin1String("SELECT \"Characters\", \"Received_At\", \"Source\", "
                                 "\"Early_End\" FROM ") +
                       quoted(survey_dumps_table) + QLatin1String(" WHERE \"Batch_Number\" = ?"),
                   {text_parameter(batch)});
    if (!row) return fail(std::move(row).error());
    const Query::Column characters = row->column("Characters");
    const Query::Column received = row->column("Received_At");
    const Query::Column source = row->column("Source");
    const Query::Column early_end = row->column("Early_End");
    std::optional<DownloadFacts> facts;
    if (row->next()) {
        facts.emplace();
        facts->characters = count_of(row->text(characters));
        facts->received_at = row->text(received).value_or(std::string());
        facts->source = row->text(source).value_or(std::string());
        facts->early_end = row->text(early_end).value_or(std::string());
    }
    if (auto finished = row->finish(); !finished) return fail(std::move(finished).error());
    return facts;
}

Result<DumpRead, DumpReadFailure> read_survey_dump(const DatabaseLocation& location,
                                                   const std::string& batch,
                                                   const DumpPiece& write) {
    auto snapshot = ReadSnapshot::open(location);
    if (!snapshot) return fail(read_failure(snapshot.error()));
    Connection& connection = snapshot->connection();
    auto stored = batch_is_stored(connection, batch);
    if (!stored) return fail(read_failure(stored.error()));
    if (!*stored) return DumpRead::NotStored;
    auto kept = dumps_kept(connection);
    if (!kept) return fail(read_failure(kept.error()));
    if (!*kept) return DumpRead::NoDump;
    auto row =
        Query::run(connection,
                   QLatin1String("SELECT \"Dump\", \"Characters\" FROM ") +
                       quoted(survey_dumps_table) + QLatin1String(" WHERE \"Batch_Number\" = ?"),
                   {text_parameter(batch)});
    if (!row) return fail(read_failure(row.error()));
    const Query::Column dump = row->column("Dump");
    const Query::Column characters = row->column("Characters");
    std::optional<QByteArray> compressed;
    std::uint64_t count = 0;
    if (row->next()) {
        compressed = row->bytes(dump).value_or(QByteArray());
        count = count_of(row->text(characters));
    }
    if (auto finished = row->finish(); !finished) return fail(read_failure(finished.error()));
    if (!compressed) return DumpRead::NoDump;
    auto expanded = expand_dump(*compressed, count, write);
    if (!expanded)
        return fail(DumpReadFailure{"The raw dump of batch " + batch +
                                    " cannot be read back: " + expanded.error() + "."});
    return DumpRead::Written;
}

std::string no_dump_message(const std::string& batch) {
    return "Batch " + batch +
           " has no raw dump: it was stored by an earlier version of quarvo, which kept none.";
}

}  // namespace quarvo
