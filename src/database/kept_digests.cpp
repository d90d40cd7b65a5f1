/*
 * Keeps one row for each batch with the unchanging parts of its survey's digest. Hashes are
 * written as text by hash_text() and turned back by hash_of_text(). Reading gives a digest only
 * when the row has the current version and its hashes can be read; whether it still fits the
 * survey is not checked here. Storing replaces an older row by removing it first. Reading and
 * storing need the table to exist, while removing checks for it.
 */
#include "database/kept_digests.h"

#include <QVariant>

#include <utility>

#include "database/catalog.h"
#include "database/query.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// An absent text becomes a null of the string type, not an empty text, so that reading can tell
// the two apart.
QVariant optional_text(const std::optional<std::string>& text) {
    return text ? text_parameter(*text) : QVariant(QMetaType(QMetaType::QString));
}

// Takes the digits up to the first other character: "120" gives 120, "12x" gives 12, and a null or
// an empty text gives 0.
std::uint64_t whole_of(const std::optional<std::string>& text) {
    std::uint64_t number = 0;
    for (char c : text.value_or(std::string())) {
        if (c < '0' || c > '9') return number;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return number;
}

}  // namespace

QString kept_digests_creation() {
    return QLatin1String("CREATE TABLE ") + quoted(kept_digests_table) +
           QLatin1String(
               " (\"Batch_Number\" TEXT NOT NULL PRIMARY KEY, \"Digest_Version\" BIGINT NOT "
               "NULL, \"Vehicles\" BIGINT NOT NULL, \"Vehicle_Rows\" TEXT NOT NULL, \"Dump\" "
               "TEXT, \"Capture\" TEXT)");
}

Result<bool, DatabaseFailure> kept_digests_there(Connection& connection) {
    auto tables = table_names(connection);
    if (!tables) return fail(std::move(tables).error());
    return listed(connection, *tables, kept_digests_table);
}

Result<std::optional<KeptDigest>, DatabaseFailure> read_kept_digest(Connection& connection,
                                                                    const std::string& batch) {
    auto row =
        Query::run(connection,
                   QLatin1String("SELECT \"Digest_Version\", \"Vehicles\", \"Vehicle_Rows\", "
                                 "\"Dump\", \"Capture\" FROM ") +
                       quoted(kept_digests_table) + QLatin1String(" WHERE \"Batch_Number\" = ?"),
                   {text_parameter(batch)});
    if (!row) return fail(std::move(row).error());
    const Query::Column version = row->column("Digest_Version");
    const Query::Column vehicles = row->column("Vehicles");
    const Query::Column vehicle_rows = row->column("Vehicle_Rows");
    const Query::Column dump = row->column("Dump");
    const Query::Column capture = row->column("Capture");
    std::optional<KeptDigest> kept;
    // A batch without a row and a row of another version end alike, with no digest, so raising
    // kept_digests_version puts every row stored earlier out of use without deleting it.
    if (row->next() && row->text(version) == std::to_string(kept_digests_version)) {
        KeptDigest digest{{whole_of(row->text(vehicles)),
                           hash_of_text(row->text(vehicle_rows).value_or(std::string()))},
                          std::nullopt,
                          row->text(capture)};
        // A null here means that the survey had no raw dump, and the digest is complete without
        // one. Only a dump hash that is present but unreadable makes the whole digest void.
        if (auto dumped = row->text(dump)) digest.dump = hash_of_text(*dumped);
        // A hash that does not read is no digest.
        if (!digest.vehicles.hash.isEmpty() && (!digest.dump || !digest.dump->isEmpty()))
            kept = std::move(digest);
    }
    if (auto finished = row->finish(); !finished) return fail(std::move(finished).error());
    return kept;
}

Result<Done, DatabaseFailure> store_kept_digest(Connection& connection, const std::string& batch,
                                                const KeptDigest& digest) {
    // A digest kept before gives way; only then is a deletion asked for, which an office's
    // importing account, storing a new survey, may not make.
    auto leftover = batch_has_rows(connection, from_latin1(kept_digests_table), batch);
    if (!leftover) return fail(std::move(leftover).error());
    // The batch number alone is the primary key, so the insert below would fail while the old row
    // is there.
    if (*leftover) {
        if (auto removed = remove_kept_digest(connection, batch); !removed) return removed;
    }
    // A missing dump or capture digest goes in as null, which read_kept_digest() gives back as
    // none.
    auto stored = connection.change(
        QLatin1String("INSERT INTO ") + quoted(kept_digests_table) +
            QLatin1String(" (\"Batch_Number\", \"Digest_Version\", \"Vehicles\", \"Vehicle_Rows\", "
                          "\"Dump\", \"Capture\") VALUES (?, ?, ?, ?, ?, ?)"),
        {text_parameter(batch), QVariant(static_cast<qlonglong>(kept_digests_version)),
         QVariant(static_cast<qulonglong>(digest.vehicles.rows)),
         text_parameter(hash_text(digest.vehicles.hash)),
         optional_text(digest.dump ? std::optional<std::string>(hash_text(*digest.dump))
                                   : std::nullopt),
         optional_text(digest.capture)});
    if (!stored) return fail(std::move(stored).error());
    return Done{};
}

Result<Done, DatabaseFailure> remove_kept_digest(Connection& connection, const std::string& batch) {
    auto there = kept_digests_there(connection);
    if (!there) return fail(std::move(there).error());
    // Without the table there is no digest to remove, and deleting the survey can go on.
    if (!*there) return Done{};
    auto removed = connection.change(QLatin1String("DELETE FROM ") + quoted(kept_digests_table) +
                                         QLatin1String(" WHERE \"Batch_Number\" = ?"),
                                     {text_parameter(batch)});
    if (!removed) return fail(std::move(removed).error());
    return Done{};
}

}  // namespace quarvo
