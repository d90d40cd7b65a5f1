#include "database/survey_dumps.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/catalog.h"
#include "database/dump_digest.h"
#include "database/postgres_statement.h"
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

constexpr const char* digest_field = "Digest";

// The batch's dump as its row holds it, compressed, with its number of characters; none without
// a row.
struct StoredDump {
    QByteArray compressed;
    std::uint64_t characters = 0;
};
Result<std::optional<StoredDump>, DatabaseFailure> stored_dump(Connection& connection,
                                                               const std::string& batch) {
    auto row =
        Query::run(connection,
                   QLatin1String("SELECT \"Dump\", \"Characters\" FROM ") +
                       quoted(survey_dumps_table) + QLatin1String(" WHERE \"Batch_Number\" = ?"),
                   {text_parameter(batch)});
    if (!row) return fail(std::move(row).error());
    const Query::Column dump = row->column("Dump");
    const Query::Column characters = row->column("Characters");
    std::optional<StoredDump> stored;
    if (row->next())
        stored =
            StoredDump{row->bytes(dump).value_or(QByteArray()), count_of(row->text(characters))};
    if (auto finished = row->finish(); !finished) return fail(std::move(finished).error());
    return stored;
}

// The digest of the batch's stored dump, worked out from its bytes; empty when they cannot be
// read back.
Result<std::string, DatabaseFailure> stored_dump_digest(Connection& connection,
                                                        const std::string& batch) {
    auto stored = stored_dump(connection, batch);
    if (!stored) return fail(std::move(stored).error());
    if (!*stored) return std::string();
    DumpDigest digest;
    auto expanded = expand_dump((*stored)->compressed, (*stored)->characters,
                                [&digest](std::string_view piece) {
                                    digest.add(piece);
                                    return true;
                                });
    return expanded ? digest.hex() : std::string();
}

}  // namespace

QString survey_dumps_creation(Engine engine) {
    return QLatin1String("CREATE TABLE ") + quoted(survey_dumps_table) +
           QLatin1String(" (\"Batch_Number\" TEXT NOT NULL PRIMARY KEY, \"Dump\" ") +
           QLatin1String(engine == Engine::SQLite ? "BLOB" : "BYTEA") +
           QLatin1String(
               " NOT NULL, \"Characters\" BIGINT NOT NULL, \"Received_At\" TEXT NOT NULL, "
               "\"Source\" TEXT, \"Early_End\" TEXT, \"Digest\" TEXT)");
}

QStringList survey_dumps_indexes() {
    return {QLatin1String("CREATE INDEX \"Survey_Dumps_Digest\" ON ") + quoted(survey_dumps_table) +
                QLatin1String(" (\"Digest\", \"Batch_Number\")"),
            QLatin1String("CREATE INDEX \"Survey_Dumps_Early_End\" ON ") +
                quoted(survey_dumps_table) + QLatin1String(" (\"Batch_Number\", \"Early_End\")")};
}

Result<bool, DatabaseFailure> dumps_kept(Connection& connection) {
    auto tables = table_names(connection);
    if (!tables) return fail(std::move(tables).error());
    return listed(connection, *tables, survey_dumps_table);
}

Result<bool, DatabaseFailure> digests_kept(Connection& connection) {
    auto kept = dumps_kept(connection);
    if (!kept || !*kept) return kept;
    auto fields = field_names(connection, survey_dumps_table);
    if (!fields) return fail(std::move(fields).error());
    return listed(connection, *fields, digest_field);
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
    return DumpToStore{std::move(compressed).value(), std::move(facts), {}};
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
    auto with_digest = digests_kept(connection);
    if (!with_digest) return fail(std::move(with_digest).error());
    QString columns = QLatin1String(
        "\"Batch_Number\", \"Dump\", \"Characters\", \"Received_At\", \"Source\", \"Early_End\"");
    if (*with_digest) columns += QLatin1String(", ") + quoted(digest_field);
    const QString insert = QLatin1String("INSERT INTO ") + quoted(survey_dumps_table) +
                           QLatin1String(" (") + columns + QLatin1String(") VALUES (");
    // On a server the compressed dump goes as its bytes.
    if (connection.engine() == Engine::PostgreSQL) {
        const std::string characters = std::to_string(dump.facts.characters);
        const auto text = [](const std::string& value) {
            return StatementValue{value.empty() ? std::nullopt
                                                : std::optional<std::string_view>(value)};
        };
        std::vector<StatementValue> values = {
            {batch},
            {std::string_view(dump.compressed.constData(),
                              static_cast<std::size_t>(dump.compressed.size())),
             true},
            {characters},
            {dump.facts.received_at},
            text(dump.facts.source),
            text(dump.facts.early_end)};
        if (*with_digest) values.push_back(text(dump.digest));
        QStringList places;
        for (std::size_t i = 1; i <= values.size(); ++i) places << QStringLiteral("$%1").arg(i);
        const std::string sql =
            (insert + places.join(QLatin1String(", ")) + QLatin1Char(')')).toStdString();
        if (auto stored = run_on_server(connection, sql, values)) return std::move(*stored);
    }
    std::vector<QVariant> values = {text_parameter(batch),
                                    QVariant(dump.compressed),
                                    QVariant(static_cast<qulonglong>(dump.facts.characters)),
                                    text_parameter(dump.facts.received_at),
                                    optional_text(dump.facts.source),
                                    optional_text(dump.facts.early_end)};
    if (*with_digest) values.push_back(optional_text(dump.digest));
    QStringList places;
    for (std::size_t i = 0; i < values.size(); ++i) places << QStringLiteral("?");
    auto stored =
        connection.change(insert + places.join(QLatin1String(", ")) + QLatin1Char(')'), values);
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

Result<std::vector<std::string>, DatabaseFailure> batches_with_digest(Connection& connection,
                                                                      const std::string& digest) {
    auto kept = digests_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    std::vector<std::string> batches;
    if (!*kept || digest.empty()) return batches;
    auto rows = Query::run(connection,
                           QLatin1String("SELECT \"Batch_Number\" FROM ") +
                               quoted(survey_dumps_table) + QLatin1String(" WHERE \"Digest\" = ?"),
                           {text_parameter(digest)});
    if (!rows) return fail(std::move(rows).error());
    const Query::Column batch = rows->column("Batch_Number");
    while (rows->next())
        if (auto number = rows->text(batch)) batches.push_back(std::move(*number));
    if (auto finished = rows->finish(); !finished) return fail(std::move(finished).error());
    // In the order of their numbers, byte by byte, whatever the engine's order of texts.
    std::sort(batches.begin(), batches.end());
    return batches;
}

Result<DownloadEnds, DatabaseFailure> download_ends(Connection& connection) {
    auto kept = dumps_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    DownloadEnds ends;
    if (!*kept) return ends;
    auto rows =
        Query::run(connection, QLatin1String("SELECT \"Batch_Number\", \"Early_End\" FROM ") +
                                   quoted(survey_dumps_table));
    if (!rows) return fail(std::move(rows).error());
    const Query::Column batch = rows->column("Batch_Number");
    const Query::Column early_end = rows->column("Early_End");
    while (rows->next())
        if (auto number = rows->text(batch))
            ends[std::move(*number)] = rows->text(early_end).value_or(std::string());
    if (auto finished = rows->finish(); !finished) return fail(std::move(finished).error());
    return ends;
}

std::optional<std::string> download_end_of(const DownloadEnds& ends, const std::string& batch) {
    const auto found = ends.find(batch);
    if (found == ends.end()) return std::nullopt;
    return found->second;
}

std::string download_end_words(const std::optional<std::string>& early_end) {
    if (!early_end) return "no raw dump";
    if (early_end->empty()) return "complete";
    return "ended early (" + *early_end + ")";
}

Result<Done, DatabaseFailure> fill_dump_digests(Connection& connection) {
    auto missing = Query::run(connection, QLatin1String("SELECT \"Batch_Number\" FROM ") +
                                              quoted(survey_dumps_table) +
                                              QLatin1String(" WHERE \"Digest\" IS NULL"));
    if (!missing) return fail(std::move(missing).error());
    std::vector<std::string> batches;
    const Query::Column number = missing->column("Batch_Number");
    while (missing->next())
        if (auto batch = missing->text(number)) batches.push_back(std::move(*batch));
    if (auto finished = missing->finish(); !finished) return fail(std::move(finished).error());
    if (batches.empty()) return Done{};
    // An account that may not change the rows (on an office's server, any but the owner) is
    // refused at once, before a dump is read.
    if (auto may = connection.change(QLatin1String("UPDATE ") + quoted(survey_dumps_table) +
                                         QLatin1String(" SET \"Digest\" = \"Digest\" WHERE "
                                                       "\"Batch_Number\" = ?"),
                                     {text_parameter(batches.front())});
        !may)
        return fail(std::move(may).error());
    // One dump at a time, read back a piece at a time: never more than one compressed dump held.
    for (const std::string& batch : batches) {
        auto digest = stored_dump_digest(connection, batch);
        if (!digest) return fail(std::move(digest).error());
        auto updated = connection.change(QLatin1String("UPDATE ") + quoted(survey_dumps_table) +
                                             QLatin1String(" SET \"Digest\" = ? WHERE "
                                                           "\"Batch_Number\" = ?"),
                                         {text_parameter(*digest), text_parameter(batch)});
        if (!updated) return fail(std::move(updated).error());
    }
    return Done{};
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
    auto stored_row = stored_dump(connection, batch);
    if (!stored_row) return fail(read_failure(stored_row.error()));
    if (!*stored_row) return DumpRead::NoDump;
    auto expanded = expand_dump((*stored_row)->compressed, (*stored_row)->characters, write);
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
