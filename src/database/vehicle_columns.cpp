#include "database/vehicle_columns.h"

#include <sqlite3.h>

#include <QSqlError>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <vector>

#include "database/engine_handles.h"
#include "database/query.h"
#include "dump/values.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

QString select_of(std::span<const char* const> columns) {
    QStringList names;
    for (const char* column : columns) names << quoted(column);
    return QLatin1String("SELECT ") + names.join(QLatin1String(", ")) +
           QLatin1String(" FROM \"Veh_Data\" WHERE \"Batch_Number\" = ?");
}

// SQLite's UTF-8 as Latin-1, one byte a character, as Qt's conversion gives it ("?" beyond it).
void latin1_of_utf8(std::string_view utf8, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        int length = 1;
        unsigned code = byte;
        if (byte >= 0xF0) {
            length = 4;
        } else if (byte >= 0xE0) {
            length = 3;
        } else if (byte >= 0xC0 && i + 1 < utf8.size()) {
            length = 2;
            code = ((byte & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        }
        out += code <= 0xFF ? static_cast<char>(code) : '?';
        i += static_cast<std::size_t>(length);
    }
}

class SqliteRows {
  public:
    SqliteRows(Connection& connection, sqlite3* db, std::size_t columns)
        : connection_(connection), db_(db), values_(columns), texts_(columns) {}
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

        QStringList names;
        for (const char* column : columns) names << quoted(column);
        if (!prepare(QLatin1String("SELECT ") + names.join(QLatin1String(", ")) +
                     QLatin1String(" FROM \"Veh_Data\" NOT INDEXED WHERE rowid BETWEEN ? AND ? "
                                   "AND \"Batch_Number\" = ?")))
            return fail(failure());
        sqlite3_bind_int64(statement_, 1, first);
        sqlite3_bind_int64(statement_, 2, last);
        sqlite3_bind_text(statement_, 3, number.constData(), static_cast<int>(number.size()),
                          SQLITE_STATIC);
        std::size_t rows = 0;
        int stepped = SQLITE_ROW;
        while ((stepped = sqlite3_step(statement_)) == SQLITE_ROW) {
            for (std::size_t i = 0; i < values_.size(); ++i)
                values_[i] = value(static_cast<int>(i));
            visit(values_);
            ++rows;
        }
        if (stepped != SQLITE_DONE) return fail(failure());
        return rows;
    }

  private:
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
            case SQLITE_FLOAT:
                text = number_text(sqlite3_column_double(statement_, column));
                return text;
            default: {
                const auto* bytes =
                    reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
                const std::string_view utf8(
                    bytes == nullptr ? "" : bytes,
                    static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
                if (std::all_of(utf8.begin(), utf8.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                    return utf8;
                latin1_of_utf8(utf8, text);
                return text;
            }
        }
    }

    // As Qt's driver reports an error: SQLite's extended code and its message.
    DatabaseFailure failure() const {
        return connection_.failure(QSqlError(
            QStringLiteral("Unable to read the rows"), QString::fromUtf8(sqlite3_errmsg(db_)),
            QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db_))));
    }

    Connection& connection_;
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    std::vector<std::optional<std::string_view>> values_;
    std::vector<std::string> texts_;  // where a value converted for the row is kept
};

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

bool reads_in_storage_order(const Connection& connection) {
    return connection.engine() == Engine::SQLite && drivers_share_engines() &&
           sqlite_handle(connection.database()) != nullptr;
}

Result<std::size_t, DatabaseFailure> read_vehicle_columns(
    Connection& connection, const std::string& batch, std::span<const char* const> columns,
    const std::function<void(ColumnTexts)>& visit) {
    if (connection.engine() == Engine::SQLite && drivers_share_engines()) {
        if (sqlite3* db = sqlite_handle(connection.database())) {
            SqliteRows rows(connection, db, columns.size());
            return rows.read(columns, batch, visit);
        }
    }
    return read_with_qt(connection, select_of(columns), batch, columns, visit);
}

}  // namespace quarvo
