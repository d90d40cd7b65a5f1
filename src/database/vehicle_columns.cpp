#include "database/vehicle_columns.h"

#include <sqlite3.h>

#include <QSqlError>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <vector>

#include "database/engine_handles.h"
#include "database/query.h"
#include "database/server_results.h"
#include "database/statement.h"
#include "database/survey_digest.h"
#include "dump/values.h"
#include "text/latin1_text.h"

#ifdef QUARVO_DRIVERS_SHARE_ENGINES
#include <libpq-fe.h>
#endif

namespace quarvo {
namespace {

QString column_names(std::span<const char* const> columns) {
    QStringList names;
    for (const char* column : columns) names << quoted(column);
    return names.join(QLatin1String(", "));
}

// Record order, the rows of one offset as stored.
QString record_order(const Connection& connection) {
    return QLatin1String(" ORDER BY (\"Offset\" IS NULL), \"Offset\", ") + connection.row_key();
}

QString select_of(const Connection& connection, std::span<const char* const> columns,
                  const VehicleRead& how) {
    return QLatin1String("SELECT ") + column_names(columns) +
           QLatin1String(" FROM \"Veh_Data\" WHERE \"Batch_Number\" = ?") +
           (how.record_order ? record_order(connection) : QString());
}

DatabaseFailure unreadable(const Connection& connection, const std::string& batch,
                           const char* what) {
    return connection.failure(DatabaseProblem::Unreadable,
                              "in a vehicle row of batch " + batch + " " + what);
}

constexpr const char* beyond_latin1 = "a text with a character beyond Latin-1";
constexpr const char* bytes_value = "bytes where a text or a number belongs";

// SQLite's UTF-8 as Latin-1, one byte a character, as Qt's conversion gives it ("?" beyond it);
// false when a character was beyond it.
bool latin1_of_utf8(std::string_view utf8, std::string& out) {
    out.clear();
    bool fits = true;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        int length = 1;
        unsigned code = byte;
        // A sequence of three or four bytes is a character beyond Latin-1.
        if (byte >= 0xF0) {
            length = 4;
            code = 0x100;
        } else if (byte >= 0xE0) {
            length = 3;
            code = 0x100;
        } else if (byte >= 0xC0 && i + 1 < utf8.size()) {
            length = 2;
            code = ((byte & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        }
        fits = fits && code <= 0xFF;
        out += code <= 0xFF ? static_cast<char>(code) : '?';
        i += static_cast<std::size_t>(length);
    }
    return fits;
}

bool ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

class SqliteRows {
  public:
    SqliteRows(Connection& connection, sqlite3* db, std::size_t columns, const VehicleRead& how)
        : connection_(connection), db_(db), how_(how), values_(columns), texts_(columns) {}
    ~SqliteRows() { sqlite3_finalize(statement_); }
    SqliteRows(const SqliteRows&) = delete;
    SqliteRows& operator=(const SqliteRows&) = delete;

    // The rows of one import are stored one after the other, so the batch's rows lie between its
    // least and its greatest rowid, which its index gives. Read in the table's own order, each
    // page is read once; through the index, which orders them by speed, a page is looked up for
    // every row, which costs several times the read.
    Result<std::size_t, DatabaseFailure> read(std::span<const char* const> columns,
                                              const std::string& batch,
                                              const std::function<void(ColumnTexts)>& visit) {
        return step_rows(columns, batch, [&]() -> const char* {
            for (std::size_t i = 0; i < values_.size(); ++i)
                values_[i] = value(static_cast<int>(i));
            if (inexact_) return inexact_;
            visit(values_);
            return nullptr;
        });
    }

    // Each value as stored: a number costs no text, nor a text a copy.
    Result<std::size_t, DatabaseFailure> read_values(
        std::span<const char* const> columns, const std::string& batch,
        const std::function<void(ColumnValues)>& visit) {
        std::vector<ColumnValue> row(columns.size());
        return step_rows(columns, batch, [&]() -> const char* {
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = stored_value(static_cast<int>(i));
            visit(row);
            return nullptr;
        });
    }

  private:
    // Steps the batch's rows; `each_row` takes the current one and names what of it cannot be
    // read, if anything.
    template <typename EachRow>
    Result<std::size_t, DatabaseFailure> step_rows(std::span<const char* const> columns,
                                                   const std::string& batch, EachRow each_row) {
        // The batch number is Latin-1 and the engine holds UTF-8.
        const QByteArray number = from_latin1(batch).toUtf8();
        if (!prepare(QStringLiteral("SELECT min(rowid), max(rowid) FROM \"Veh_Data\" WHERE "
                                    "\"Batch_Number\" = ?")))
            return fail(failure());
        sqlite3_bind_text(statement_, 1, number.constData(), static_cast<int>(number.size()),
                          SQLITE_STATIC);
        if (sqlite3_step(statement_) != SQLITE_ROW) return fail(failure());
        if (sqlite3_column_type(statement_, 0) == SQLITE_NULL) return std::size_t{0};
        const sqlite3_int64 first = sqlite3_column_int64(statement_, 0);
        const sqlite3_int64 last = sqlite3_column_int64(statement_, 1);

        if (!prepare(QLatin1String("SELECT ") + column_names(columns) +
                     QLatin1String(" FROM \"Veh_Data\" NOT INDEXED WHERE rowid BETWEEN ? AND ? "
                                   "AND \"Batch_Number\" = ?") +
                     (how_.record_order ? record_order(connection_) : QString())))
            return fail(failure());
        sqlite3_bind_int64(statement_, 1, first);
        sqlite3_bind_int64(statement_, 2, last);
        sqlite3_bind_text(statement_, 3, number.constData(), static_cast<int>(number.size()),
                          SQLITE_STATIC);
        std::size_t rows = 0;
        int stepped = SQLITE_ROW;
        while ((stepped = sqlite3_step(statement_)) == SQLITE_ROW) {
            if (const char* what = each_row()) return fail(unreadable(connection_, batch, what));
            ++rows;
        }
        if (stepped != SQLITE_DONE) return fail(failure());
        return rows;
    }

    bool prepare(const QString& sql) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        return sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &statement_,
                                  nullptr) == SQLITE_OK;
    }

    std::optional<std::string_view> value(int column) {
        std::string& text = texts_[static_cast<std::size_t>(column)];
        switch (sqlite3_column_type(statement_, column)) {
            case SQLITE_NULL:
                return std::nullopt;
            case SQLITE_INTEGER: {
                char digits[24];
                const auto end = std::to_chars(digits, digits + sizeof digits,
                                               sqlite3_column_int64(statement_, column))
                                     .ptr;
                text.assign(digits, end);
                return text;
            }
            case SQLITE_FLOAT: {
                const double number = sqlite3_column_double(statement_, column);
                text = how_.exact ? shortest_decimal(number) : number_text(number);
                return text;
            }
            case SQLITE_BLOB:
                if (how_.exact) inexact_ = bytes_value;
                [[fallthrough]];
            default:
                return text_value(column);
        }
    }

    std::string_view text_value(int column) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return latin1_value(
            column,
            std::string_view(bytes == nullptr ? "" : bytes,
                             static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))));
    }

    // The engine's UTF-8 as Latin-1, without a copy where it is ASCII.
    std::string_view latin1_value(int column, std::string_view utf8) {
        if (ascii(utf8)) return utf8;
        std::string& text = texts_[static_cast<std::size_t>(column)];
        if (!latin1_of_utf8(utf8, text) && how_.exact) inexact_ = beyond_latin1;
        return text;
    }

    // One call into the statement for the value, then the value's own accessors, which take no
    // lock: the connection is this thread's alone while the rows are stepped.
    ColumnValue stored_value(int column) {
        ColumnValue stored;
        sqlite3_value* value = sqlite3_column_value(statement_, column);
        switch (sqlite3_value_type(value)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                stored.kind = ColumnValue::Kind::Integer;
                stored.integer = sqlite3_value_int64(value);
                break;
            case SQLITE_FLOAT:
                stored.kind = ColumnValue::Kind::Real;
                stored.real = sqlite3_value_double(value);
                break;
            default: {
                stored.kind = ColumnValue::Kind::Text;
                const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
                stored.text = latin1_value(
                    column, std::string_view(bytes == nullptr ? "" : bytes,
                                             static_cast<std::size_t>(sqlite3_value_bytes(value))));
                break;
            }
        }
        return stored;
    }

    // As Qt's driver reports an error: SQLite's extended code and its message.
    DatabaseFailure failure() const {
        return connection_.failure(QSqlError(
            QStringLiteral("Unable to read the rows"), QString::fromUtf8(sqlite3_errmsg(db_)),
            QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db_))));
    }

    Connection& connection_;
    sqlite3* db_;
    VehicleRead how_;
    sqlite3_stmt* statement_ = nullptr;
    std::vector<std::optional<std::string_view>> values_;
    std::vector<std::string> texts_;  // where a value converted for the row is kept
    const char* inexact_ = nullptr;   // what of the row an exact read cannot give
};

#ifdef QUARVO_DRIVERS_SHARE_ENGINES

// An exact read of a server's rows on the driver's connection, one row at a time as libpq
// takes them (single-row mode), each value the server's own text: Qt's driver would make a
// QVariant of every one, three times the read's cost.
class ServerRows {
  public:
    ServerRows(Connection& connection, PGconn* pg, bool utf8, std::size_t columns)
        : connection_(connection), pg_(pg), utf8_(utf8), values_(columns), texts_(columns) {}

    Result<std::size_t, DatabaseFailure> read(QString select, const std::string& batch,
                                              const std::function<void(ColumnTexts)>& visit) {
        // The one value is the batch number; libpq numbers its placeholders.
        select.replace(QLatin1Char('?'), QLatin1String("$1"));
        const QByteArray sql = select.toUtf8();
        const std::string number = utf8_ ? from_latin1(batch).toUtf8().toStdString() : batch;
        const char* parameters[] = {number.c_str()};
        if (auto planned = run(scan_plan); !planned) return fail(std::move(planned).error());
        {
            const auto waiting = connection_.waiting();
            if (PQsendQueryParams(pg_, sql.constData(), 1, nullptr, parameters, nullptr, nullptr,
                                  0) != 1)
                return fail(failure(nullptr));
            PQsetSingleRowMode(pg_);
        }
        std::size_t rows = 0;
        std::optional<DatabaseFailure> failed;
        for (;;) {
            PGresult* result = nullptr;
            {
                const auto waiting = connection_.waiting();
                result = PQgetResult(pg_);
            }
            if (result == nullptr) break;
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_SINGLE_TUPLE && !failed) {
                if (const char* what = take_row(result))
                    failed = unreadable(connection_, batch, what);
                else {
                    visit(values_);
                    ++rows;
                }
            } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && !failed) {
                failed = failure(result);
            }
            PQclear(result);
        }
        // The session's plans as they were, whatever became of the read.
        auto reset = run(default_plan);
        if (failed) return fail(std::move(*failed));
        if (!reset) return fail(std::move(reset).error());
        return rows;
    }

  private:
    // The batch's rows by a bitmap scan of its index, each of the batch's pages read once in
    // storage order: an index scan visits a page for every row, the index ordering them by
    // speed, and a server whose statistics are out of date (a table just filled) may take a
    // sequential scan of every survey's rows.
    static constexpr const char* scan_plan = "SET enable_indexscan = off; SET enable_seqscan = off";
    static constexpr const char* default_plan = "RESET enable_indexscan; RESET enable_seqscan";

    Result<Done, DatabaseFailure> run(const char* settings) {
        const auto waiting = connection_.waiting();
        PGresult* result = PQexec(pg_, settings);
        const bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
        DatabaseFailure failed = done ? DatabaseFailure{} : failure(result);
        PQclear(result);
        if (!done) return fail(std::move(failed));
        return Done{};
    }

    // The row's values; what of them cannot be given exactly, if anything.
    const char* take_row(const PGresult* result) {
        for (std::size_t i = 0; i < values_.size(); ++i) {
            const int column = static_cast<int>(i);
            if (PQgetisnull(result, 0, column) != 0) {
                values_[i] = std::nullopt;
                continue;
            }
            const std::string_view text(PQgetvalue(result, 0, column),
                                        static_cast<std::size_t>(PQgetlength(result, 0, column)));
            if (!utf8_ || ascii(text)) {
                values_[i] = text;
                continue;
            }
            if (!latin1_of_utf8(text, texts_[i])) return beyond_latin1;
            values_[i] = texts_[i];
        }
        return nullptr;
    }

    DatabaseFailure failure(const PGresult* result) const {
        return server_failure(connection_, pg_, result, "Unable to read the rows");
    }

    Connection& connection_;
    PGconn* pg_;
    bool utf8_;
    std::vector<std::optional<std::string_view>> values_;
    std::vector<std::string> texts_;
};

#endif

// None where the driver's connection cannot be read from directly.
std::optional<Result<std::size_t, DatabaseFailure>> read_from_server(
    Connection& connection, const QString& select, const std::string& batch, std::size_t columns,
    const std::function<void(ColumnTexts)>& visit) {
#ifdef QUARVO_DRIVERS_SHARE_ENGINES
    if (connection.engine() != Engine::PostgreSQL) return std::nullopt;
    PGconn* pg = postgres_handle(connection.database());
    // A statement of Qt's still unfinished on the connection would be cut off.
    if (pg == nullptr || PQstatus(pg) != CONNECTION_OK || PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        return std::nullopt;
    const char* encoding = pg_encoding_to_char(PQclientEncoding(pg));
    const std::string client = encoding ? encoding : "";
    if (client != "UTF8" && client != "LATIN1") return std::nullopt;
    ServerRows rows(connection, pg, client == "UTF8", columns);
    return rows.read(select, batch, visit);
#else
    (void)connection;
    (void)select;
    (void)batch;
    (void)columns;
    (void)visit;
    return std::nullopt;
#endif
}

// An exact read through Qt: numbers as the engine's exact texts or its doubles.
Result<std::size_t, DatabaseFailure> read_exactly_with_qt(
    Connection& connection, const QString& select, const std::string& batch,
    std::span<const char* const> columns, const std::function<void(ColumnTexts)>& visit) {
    Statement query(connection);
    query.set_forward_only();
    query.read_numbers_exactly();
    if (!query.prepare(select)) return fail(connection.failure(query.error()));
    query.bind(0, text_parameter(batch));
    if (!query.exec()) return fail(connection.failure(query.error()));
    std::vector<std::string> texts(columns.size());
    std::vector<std::optional<std::string_view>> values(columns.size());
    std::size_t rows = 0;
    while (query.next()) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const QVariant value = query.value(static_cast<int>(i));
            values[i] = std::nullopt;
            if (value.isNull()) continue;
            if (value.typeId() == QMetaType::QByteArray)
                return fail(unreadable(connection, batch, bytes_value));
            if (value.typeId() == QMetaType::Double) {
                texts[i] = shortest_decimal(value.toDouble());
            } else {
                const QString text = value.toString();
                if (!first_outside_latin1(text).isEmpty())
                    return fail(unreadable(connection, batch, beyond_latin1));
                texts[i] = to_latin1(text);
            }
            values[i] = texts[i];
        }
        visit(values);
        ++rows;
    }
    if (query.error().isValid()) return fail(connection.failure(query.error()));
    return rows;
}

Result<std::size_t, DatabaseFailure> read_with_qt(Connection& connection, const QString& select,
                                                  const std::string& batch,
                                                  std::span<const char* const> columns,
                                                  const std::function<void(ColumnTexts)>& visit) {
    auto query = Query::run(connection, select, {text_parameter(batch)});
    if (!query) return fail(std::move(query).error());
    std::vector<Query::Column> found;
    for (const char* column : columns) found.push_back(query->column(column));
    std::vector<std::optional<std::string>> texts(columns.size());
    std::vector<std::optional<std::string_view>> values(columns.size());
    std::size_t rows = 0;
    while (query->next()) {
        for (std::size_t i = 0; i < found.size(); ++i) {
            texts[i] = query->text(found[i]);
            values[i] = texts[i] ? std::optional<std::string_view>(*texts[i]) : std::nullopt;
        }
        visit(values);
        ++rows;
    }
    if (auto finished = query->finish(); !finished) return fail(std::move(finished).error());
    return rows;
}

}  // namespace

std::optional<std::string_view> ColumnValue::text_of(std::string& scratch) const {
    switch (kind) {
        case Kind::Null:
            return std::nullopt;
        case Kind::Integer: {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, integer).ptr;
            scratch.assign(digits, end);
            return scratch;
        }
        case Kind::Real:
            scratch = number_text(real);
            return scratch;
        case Kind::Text:
            break;
    }
    return text;
}

Result<std::size_t, DatabaseFailure> read_vehicle_values(
    Connection& connection, const std::string& batch, std::span<const char* const> columns,
    const std::function<void(ColumnValues)>& visit, bool record_order) {
    const VehicleRead how{false, record_order};
    if (connection.engine() == Engine::SQLite && drivers_share_engines()) {
        if (sqlite3* db = sqlite_handle(connection.database())) {
            SqliteRows rows(connection, db, columns.size(), how);
            return rows.read_values(columns, batch, visit);
        }
    }
    std::vector<ColumnValue> row(columns.size());
    return read_vehicle_columns(
        connection, batch, columns,
        [&](ColumnTexts texts) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                row[i].kind = texts[i] ? ColumnValue::Kind::Text : ColumnValue::Kind::Null;
                row[i].text = texts[i].value_or(std::string_view());
            }
            visit(row);
        },
        how);
}

bool reads_in_storage_order(const Connection& connection) {
    return connection.engine() == Engine::SQLite && drivers_share_engines() &&
           sqlite_handle(connection.database()) != nullptr;
}

Result<std::size_t, DatabaseFailure> read_vehicle_columns(
    Connection& connection, const std::string& batch, std::span<const char* const> columns,
    const std::function<void(ColumnTexts)>& visit, const VehicleRead& how) {
    if (connection.engine() == Engine::SQLite && drivers_share_engines()) {
        if (sqlite3* db = sqlite_handle(connection.database())) {
            SqliteRows rows(connection, db, columns.size(), how);
            return rows.read(columns, batch, visit);
        }
    }
    const QString select = select_of(connection, columns, how);
    if (!how.exact) return read_with_qt(connection, select, batch, columns, visit);
    if (auto read = read_from_server(connection, select, batch, columns.size(), visit))
        return *read;
    return read_exactly_with_qt(connection, select, batch, columns, visit);
}

}  // namespace quarvo
