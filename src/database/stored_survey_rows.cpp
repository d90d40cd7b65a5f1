#include "database/stored_survey_rows.h"

#include <QStringList>

#include <algorithm>
#include <utility>

#include "database/catalog.h"
#include "database/engine_handles.h"
#include "database/kept_digests.h"
#include "database/query.h"
#include "database/server_results.h"
#include "database/statement.h"
#include "database/vehicle_columns.h"
#include "text/latin1_text.h"

#ifdef QUARVO_DRIVERS_SHARE_ENGINES
#include <libpq-fe.h>
#endif

namespace quarvo {
namespace {

// The field of the dump's bytes, of the dump's capture digest, and of the kept count.
constexpr std::size_t dump_field = 1;
constexpr std::size_t capture_field = 6;
constexpr std::size_t count_field = 1;

// The fields read of a table, the dump's as the server's digest of it where asked.
QString field_list(const SurveyTable& table, const std::vector<bool>& fields,
                   const std::vector<bool>& wanted, bool server_hashes) {
    QStringList names;
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        if (!fields[i] || !wanted[i]) continue;
        const QString name = quoted(table.fields[i].name);
        names << (server_hashes && table.fields[i].kind == FieldKind::Bytes
                      ? QLatin1String("sha256(") + name + QLatin1String(") AS ") + name
                      : name);
    }
    return names.join(QLatin1String(", "));
}

// A server that works out SHA-256 itself (version 11 and later).
bool server_hashes(Connection& connection) {
    if (connection.engine() != Engine::PostgreSQL) return false;
    Statement version(connection);
    return version.exec(QStringLiteral("SHOW server_version_num")) && version.next() &&
           version.value(0).toInt() >= 110000;
}

// A value as the target takes it exactly: PostgreSQL reads a bound double from its text, which
// the driver would write with fewer digits than read it back.
QVariant bound(const Connection& connection, const QVariant& value) {
    if (connection.engine() == Engine::PostgreSQL && !value.isNull() &&
        (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float))
        return QString::fromStdString(shortest_decimal(value.toDouble()));
    return value;
}

struct FieldsRead {
    std::vector<bool> wanted;
    bool server_hashes = false;
    bool hash_bytes = false;  // what the server gives, hashed on reading
};

Result<std::vector<SurveyRows::Row>, DatabaseFailure> read_table(Connection& connection,
                                                                 const SurveyTable& table,
                                                                 const std::vector<bool>& fields,
                                                                 const FieldsRead& read,
                                                                 const std::string& batch) {
    Statement query(connection);
    query.set_forward_only();
    if (!query.prepare(
            QLatin1String("SELECT ") + field_list(table, fields, read.wanted, read.server_hashes) +
            QLatin1String(" FROM ") + quoted(table.name) +
            QLatin1String(" WHERE \"Batch_Number\" = ? ORDER BY ") + connection.row_key()))
        return fail(connection.failure(query.error()));
    query.bind(0, text_parameter(batch));
    if (!query.exec()) return fail(connection.failure(query.error()));
    std::vector<SurveyRows::Row> rows;
    while (query.next()) {
        SurveyRows::Row row(table.fields.size());
        int column = 0;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (!fields[i] || !read.wanted[i]) continue;
            row[i] = query.value(column++);
            if (read.hash_bytes && table.fields[i].kind == FieldKind::Bytes && !row[i].isNull())
                row[i] = QCryptographicHash::hash(row[i].toByteArray(), QCryptographicHash::Sha256);
        }
        rows.push_back(std::move(row));
    }
    if (query.error().isValid()) return fail(connection.failure(query.error()));
    return rows;
}

bool holds_bytes(const SurveyRows::Row& row) {
    return std::any_of(row.begin(), row.end(), [](const QVariant& value) {
        return !value.isNull() && value.typeId() == QMetaType::QByteArray;
    });
}

// A row holding bytes, into a server through libpq with its bytes bound as bytes; none where the
// driver's connection cannot be used so.
std::optional<Result<Done, DatabaseFailure>> insert_on_server(Connection& connection,
                                                              const QString& insert,
                                                              const SurveyRows::Row& row) {
#ifdef QUARVO_DRIVERS_SHARE_ENGINES
    PGconn* pg = postgres_handle(connection.database());
    if (pg == nullptr || PQstatus(pg) != CONNECTION_OK ||
        PQtransactionStatus(pg) == PQTRANS_ACTIVE ||
        PQclientEncoding(pg) != pg_char_to_encoding("UTF8"))
        return std::nullopt;
    QString numbered = insert;
    for (int place = 1; numbered.contains(QLatin1Char('?')); ++place)
        numbered.replace(numbered.indexOf(QLatin1Char('?')), 1, QStringLiteral("$%1").arg(place));
    std::vector<QByteArray> texts(row.size());
    std::vector<const char*> values(row.size(), nullptr);
    std::vector<int> lengths(row.size(), 0);
    std::vector<int> formats(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) {
        const QVariant& value = row[i];
        if (value.isNull()) continue;
        if (value.typeId() == QMetaType::QByteArray) {
            texts[i] = value.toByteArray();
            formats[i] = 1;
        } else if (value.typeId() == QMetaType::Double) {
            texts[i] = QByteArray::fromStdString(shortest_decimal(value.toDouble()));
        } else {
            texts[i] = value.toString().toUtf8();
        }
        values[i] = texts[i].constData();
        lengths[i] = static_cast<int>(texts[i].size());
    }
    const QByteArray sql = numbered.toUtf8();
    const auto waiting = connection.waiting();
    PGresult* result = PQexecParams(pg, sql.constData(), static_cast<int>(row.size()), nullptr,
                                    values.data(), lengths.data(), formats.data(), 0);
    const bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
    std::optional<DatabaseFailure> failed;
    if (!done) failed = server_failure(connection, pg, result, "Unable to store the row");
    PQclear(result);
    if (failed) return fail(std::move(*failed));
    return Done{};
#else
    (void)connection;
    (void)insert;
    (void)row;
    return std::nullopt;
#endif
}

// PostgreSQL: the account's rights on the kept digests, which an administrator may have given
// otherwise than the roles script does.
Result<std::pair<bool, bool>, DatabaseFailure> digest_rights(Connection& connection) {
    if (connection.engine() != Engine::PostgreSQL) return std::pair{true, true};
    auto rights =
        Query::run(connection,
                   QLatin1String("SELECT has_table_privilege(?, 'SELECT')::int AS \"Reads\", "
                                 "has_table_privilege(?, 'INSERT')::int AS \"Adds\""),
                   {quoted(kept_digests_table), quoted(kept_digests_table)});
    if (!rights) return fail(std::move(rights).error());
    const Query::Column reads = rights->column("Reads");
    const Query::Column adds = rights->column("Adds");
    std::pair<bool, bool> found{false, false};
    if (rights->next()) found = {rights->text(reads) == "1", rights->text(adds) == "1"};
    if (auto finished = rights->finish(); !finished) return fail(std::move(finished).error());
    return found;
}

}  // namespace

Result<SurveySchema, DatabaseFailure> SurveySchema::read(Connection& connection) {
    auto tables = table_names(connection);
    if (!tables) return fail(std::move(tables).error());
    SurveySchema schema;
    if (listed(connection, *tables, kept_digests_table)) {
        auto rights = digest_rights(connection);
        if (!rights) return fail(std::move(rights).error());
        schema.kept_digests = rights->first;
        schema.digests_added = rights->first && rights->second;
    }
    for (std::size_t t = 0; t < survey_row_tables.size(); ++t) {
        const SurveyTable& table = survey_row_tables[t];
        if (!listed(connection, *tables, table.name)) continue;
        auto names = field_names(connection, table.name);
        if (!names) return fail(std::move(names).error());
        for (const SurveyField& field : table.fields)
            schema.fields[t].push_back(listed(connection, *names, field.name));
    }
    return schema;
}

std::string SurveySchema::missing() const {
    std::vector<std::string> parts;
    for (std::size_t t = 0; t < survey_row_tables.size(); ++t) {
        const SurveyTable& table = survey_row_tables[t];
        if (!has(t)) {
            parts.push_back(std::string("the table \"") + table.name + "\"");
            continue;
        }
        for (std::size_t i = 0; i < table.fields.size(); ++i)
            if (!fields[t][i])
                parts.push_back(std::string("the field \"") + table.fields[i].name +
                                "\" of the table \"" + table.name + "\"");
    }
    std::string words;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) words += i + 1 == parts.size() ? " and " : ", ";
        words += parts[i];
    }
    return words;
}

std::optional<std::uint64_t> SurveyRows::vehicle_count() const {
    const auto& counts = tables[counts_table];
    if (counts.empty() || counts.front()[count_field].isNull()) return std::nullopt;
    return counts.front()[count_field].toULongLong();
}

std::optional<std::string> SurveyRows::capture_digest() const {
    const auto& dumps = tables[dumps_table];
    if (dumps.empty() || dumps.front()[capture_field].isNull()) return std::nullopt;
    return to_latin1(dumps.front()[capture_field].toString());
}

std::optional<QByteArray> SurveyRows::dump_hash() const {
    const auto& dumps = tables[dumps_table];
    if (dump == DumpBytes::Left || dumps.empty() || dumps.front()[dump_field].isNull())
        return std::nullopt;
    const QByteArray value = dumps.front()[dump_field].toByteArray();
    if (dump == DumpBytes::Hashed) return value;
    return QCryptographicHash::hash(value, QCryptographicHash::Sha256);
}

Result<SurveyRows, DatabaseFailure> read_survey_rows(Connection& connection,
                                                     const SurveySchema& schema,
                                                     const std::string& batch, DumpBytes dump) {
    SurveyRows rows;
    rows.dump = dump;
    const bool by_server = dump == DumpBytes::Hashed && server_hashes(connection);
    for (std::size_t t = 0; t < survey_row_tables.size(); ++t) {
        if (t == vehicle_table || !schema.has(t)) continue;
        FieldsRead fields{std::vector<bool>(survey_row_tables[t].fields.size(), true)};
        if (t == dumps_table) {
            fields.wanted[dump_field] = dump != DumpBytes::Left;
            fields.server_hashes = by_server;
            fields.hash_bytes = dump == DumpBytes::Hashed && !by_server;
        }
        auto read = read_table(connection, survey_row_tables[t], schema.fields[t], fields, batch);
        if (!read) return fail(std::move(read).error());
        rows.tables[t] = std::move(read).value();
    }
    return rows;
}

Result<Done, DatabaseFailure> write_survey_rows(Connection& connection, const SurveyRows& rows,
                                                std::size_t table) {
    const SurveyTable& into = survey_row_tables[table];
    if (rows.tables[table].empty()) return Done{};
    QStringList names;
    QStringList places;
    for (const SurveyField& field : into.fields) {
        names << quoted(field.name);
        places << QStringLiteral("?");
    }
    const QString sql = QLatin1String("INSERT INTO ") + quoted(into.name) + QLatin1String(" (") +
                        names.join(QLatin1String(", ")) + QLatin1String(") VALUES (") +
                        places.join(QLatin1String(", ")) + QLatin1Char(')');
    if (connection.engine() == Engine::PostgreSQL && rows.tables[table].size() == 1 &&
        holds_bytes(rows.tables[table].front())) {
        if (auto inserted = insert_on_server(connection, sql, rows.tables[table].front()))
            return *inserted;
    }
    Statement insert(connection);
    if (!insert.prepare(sql)) return fail(connection.failure(insert.error()));
    for (const SurveyRows::Row& row : rows.tables[table]) {
        for (std::size_t i = 0; i < row.size(); ++i)
            insert.bind(static_cast<int>(i), bound(connection, row[i]));
        if (!insert.exec()) return fail(connection.failure(insert.error()));
    }
    return Done{};
}

Result<bool, DatabaseFailure> has_leftover_rows(Connection& connection, const SurveySchema& schema,
                                                const std::string& batch, std::size_t table) {
    if (!schema.has(table)) return false;
    return batch_has_rows(connection, from_latin1(survey_row_tables[table].name), batch);
}

Result<Done, DatabaseFailure> remove_batch_rows(Connection& connection, const std::string& batch,
                                                std::size_t table) {
    auto removed =
        connection.change(QLatin1String("DELETE FROM ") + quoted(survey_row_tables[table].name) +
                              QLatin1String(" WHERE \"Batch_Number\" = ?"),
                          {text_parameter(batch)});
    if (!removed) return fail(std::move(removed).error());
    return Done{};
}

std::optional<SurveyParts> parts_of(const SurveyRows& rows,
                                    const std::optional<QByteArray>& dump_hash) {
    SurveyParts parts;
    RowEncoding encoding;
    for (std::size_t t = 0; t < survey_row_tables.size(); ++t) {
        if (t == vehicle_table) continue;
        const SurveyTable& table = survey_row_tables[t];
        TableRows table_rows(TableRows::Order::ByEncoding);
        for (const SurveyRows::Row& row : rows.tables[t]) {
            encoding.clear();
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (t == dumps_table && i == dump_field && rows.dump != DumpBytes::Read) {
                    const auto hash = rows.dump == DumpBytes::Hashed ? rows.dump_hash() : dump_hash;
                    if (hash)
                        encoding.bytes_digest(*hash);
                    else
                        encoding.null();
                } else if (!encoding.stored_value(row[i], table.fields[i].kind)) {
                    return std::nullopt;
                }
            }
            table_rows.add(encoding.row());
        }
        parts[t] = table_rows.finish();
    }
    return parts;
}

void add_vehicle_row(TableRows& rows, RowEncoding& encoding,
                     std::span<const std::optional<std::string_view>> values) {
    encoding.clear();
    for (std::size_t i = 0; i < values.size(); ++i)
        encoding.stored_text(values[i], survey_fields::veh_data[i].kind);
    std::optional<std::string_view> offset;
    std::string scratch;
    if (values[1]) offset = canonical_view(*values[1], scratch);
    rows.add(encoding.row(), offset);
}

Result<TablePart, DatabaseFailure> vehicle_part(Connection& connection, const std::string& batch) {
    VehicleRead how{.exact = true};
    for (;;) {
        TableRows rows(TableRows::Order::ByOffset);
        RowEncoding encoding;
        auto read = read_vehicle_columns(
            connection, batch, veh_data_fields,
            [&](ColumnTexts values) { add_vehicle_row(rows, encoding, values); }, how);
        if (!read) return fail(std::move(read).error());
        if (rows.in_order() || how.record_order) return rows.finish();
        how.record_order = true;
    }
}

}  // namespace quarvo
