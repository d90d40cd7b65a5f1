// The engines' own ways of storing vehicle rows: SQLite's statement bound without Qt's
// conversions, and PostgreSQL's COPY streamed on the driver's connection.

#include <sqlite3.h>

#include <QSqlError>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "database/engine_handles.h"
#include "database/postgres_statement.h"
#include "database/schema.h"
#include "database/server_results.h"
#include "database/vehicle_row_sinks.h"
#include "text/latin1_text.h"

#ifdef QUARVO_DRIVERS_SHARE_ENGINES
#include <libpq-fe.h>
#endif

namespace quarvo {
namespace {

// Both engines hold texts as UTF-8; the survey's texts are Latin-1, one byte a character.
void append_utf8(std::string& out, std::string_view latin1) {
    const bool ascii = std::all_of(latin1.begin(), latin1.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        out.append(latin1);
        return;
    }
    for (char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
}

QString column_list() {
    QStringList columns;
    for (const char* field : veh_data_fields) columns << quoted(field);
    return columns.join(QLatin1String(", "));
}

class SqliteSink : public RowSink {
  public:
    SqliteSink(Connection& connection, sqlite3* db) : connection_(connection), db_(db) {}
    ~SqliteSink() override {
        sqlite3_finalize(insert_);
        sqlite3_finalize(insert_many_);
    }
    SqliteSink(const SqliteSink&) = delete;
    SqliteSink& operator=(const SqliteSink&) = delete;

    Result<Done, DatabaseFailure> add(const VehicleRow& row) override {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::optional<std::string_view>& value = row[i];
            if (!value) {
                values_.push_back({Value::Null});
                continue;
            }
            // A whole number goes as one: it is what the column's numeric affinity would make of
            // its text, without SQLite reading the text again.
            Value number{Value::Integer};
            if (number_columns[i] && whole_number(*value, number.number)) {
                values_.push_back(number);
                continue;
            }
            const std::size_t start = bytes_.size();
            append_utf8(bytes_, *value);
            values_.push_back({Value::Text, start, static_cast<int>(bytes_.size() - start)});
        }
        return Done{};
    }

    Result<Done, DatabaseFailure> end_group() override {
        auto stepped = step_all();
        bytes_.clear();
        values_.clear();
        return stepped;
    }

  private:
    struct Value {
        enum Kind { Null, Text, Integer } kind;
        std::size_t start = 0;  // Text: its bytes
        int size = 0;
        sqlite3_int64 number = 0;  // Integer
    };

    // Offset and Speed, in the order of veh_data_fields.
    static constexpr std::array<bool, 6> number_columns = {false, true, false, true, false, false};

    // Plain digits that fit 64 bits; leading zeros are read as the column reads them.
    static bool whole_number(std::string_view text, sqlite3_int64& number) {
        if (text.empty() || text.size() > 40) return false;
        while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        return error == std::errc() && end == text.data() + text.size();
    }

    // Rows a statement, where the group holds as many: SQLite opens the table and its index again
    // for every statement it steps, which for a row alone costs as much as storing it. A
    // statement of 100 rows stored 1,000,000 in half the time of one a row; 600 values stay
    // within every SQLite's limit of parameters (999 before 3.32).
    static constexpr std::size_t rows_at_once = 100;

    Result<Done, DatabaseFailure> prepared(sqlite3_stmt*& statement, std::size_t rows) {
        if (statement != nullptr) return Done{};
        QStringList places;
        for (std::size_t i = 0; i < rows; ++i) places << QStringLiteral("(?, ?, ?, ?, ?, ?)");
        const QByteArray sql = (QLatin1String("INSERT INTO \"Veh_Data\" (") + column_list() +
                                QLatin1String(") VALUES ") + places.join(QLatin1String(", ")))
                                   .toUtf8();
        if (sqlite3_prepare_v3(db_, sql.constData(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            return fail(failure());
        return Done{};
    }

    // The rows from `first` on, as many as `statement` takes, bound and stored.
    Result<Done, DatabaseFailure> step(sqlite3_stmt* statement, std::size_t first,
                                       std::size_t rows) {
        const std::size_t count = rows * veh_data_fields.size();
        for (std::size_t i = 0; i < count; ++i) {
            const Value& value = values_[first + i];
            const int place = static_cast<int>(i) + 1;
            if (value.kind == Value::Null)
                sqlite3_bind_null(statement, place);
            else if (value.kind == Value::Integer)
                sqlite3_bind_int64(statement, place, value.number);
            else
                sqlite3_bind_text(statement, place, bytes_.data() + value.start, value.size,
                                  SQLITE_STATIC);
        }
        const int stepped = sqlite3_step(statement);
        if (stepped != SQLITE_DONE) {
            DatabaseFailure failed = failure();
            sqlite3_reset(statement);
            return fail(std::move(failed));
        }
        sqlite3_reset(statement);
        return Done{};
    }

    Result<Done, DatabaseFailure> step_all() {
        const std::size_t columns = veh_data_fields.size();
        const std::size_t rows = values_.size() / columns;
        std::size_t row = 0;
        if (rows >= rows_at_once) {
            if (auto made = prepared(insert_many_, rows_at_once); !made) return made;
            for (; row + rows_at_once <= rows; row += rows_at_once)
                if (auto stored = step(insert_many_, row * columns, rows_at_once); !stored)
                    return stored;
        }
        if (row < rows) {
            if (auto made = prepared(insert_, 1); !made) return made;
        }
        for (; row < rows; ++row)
            if (auto stored = step(insert_, row * columns, 1); !stored) return stored;
        return Done{};
    }

    // As Qt's driver reports an error: SQLite's extended code and its message.
    DatabaseFailure failure() const {
        return connection_.failure(QSqlError(
            QStringLiteral("Unable to store the row"), QString::fromUtf8(sqlite3_errmsg(db_)),
            QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db_))));
    }

    Connection& connection_;
    sqlite3* db_;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* insert_many_ = nullptr;
    std::string bytes_;
    std::vector<Value> values_;
};

#ifdef QUARVO_DRIVERS_SHARE_ENGINES

class CopySink : public RowSink {
  public:
    CopySink(Connection& connection, PGconn* pg, bool utf8)
        : connection_(connection), pg_(pg), utf8_(utf8) {}
    ~CopySink() override {
        // Rows never finished are never written: the server throws the COPY away.
        if (copying_) {
            const auto waiting = connection_.waiting();
            PQputCopyEnd(pg_, "the rows were not finished");
            discard_results();
        }
    }
    CopySink(const CopySink&) = delete;
    CopySink& operator=(const CopySink&) = delete;

    Result<Done, DatabaseFailure> add(const VehicleRow& row) override {
        if (!copying_) {
            if (auto started = start(); !started) return started;
        }
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) buffer_ += '\t';
            if (row[i])
                append_field(*row[i]);
            else
                buffer_ += "\\N";
        }
        buffer_ += '\n';
        if (buffer_.size() >= chunk) return put();
        return Done{};
    }

    Result<Done, DatabaseFailure> end_group() override {
        if (!copying_) return Done{};
        // The server's answer comes once it has stored every row sent.
        const auto waiting = connection_.waiting();
        auto sent = put();
        copying_ = false;
        if (!sent) {
            PQputCopyEnd(pg_, "the rows could not be sent");
            discard_results();
            return sent;
        }
        if (PQputCopyEnd(pg_, nullptr) != 1) {
            DatabaseFailure failed = failure(nullptr);
            discard_results();
            return fail(std::move(failed));
        }
        return drain();
    }

  private:
    // What is sent at once: large enough that the rows cost few system calls, small enough to
    // let the server work on them while the import goes on.
    static constexpr std::size_t chunk = std::size_t{64} * 1024;

    Result<Done, DatabaseFailure> start() {
        // A statement of Qt's still unfinished on the connection would be cut off.
        if (PQtransactionStatus(pg_) == PQTRANS_ACTIVE)
            return fail(connection_.failure(DatabaseProblem::Other,
                                            "the connection is busy with another statement"));
        const QByteArray sql =
            (QLatin1String("COPY \"Veh_Data\" (") + column_list() + QLatin1String(") FROM STDIN"))
                .toUtf8();
        const auto waiting = connection_.waiting();
        PGresult* result = PQexec(pg_, sql.constData());
        const bool started = PQresultStatus(result) == PGRES_COPY_IN;
        if (!started) {
            DatabaseFailure failed = failure(result);
            PQclear(result);
            discard_results();
            return fail(std::move(failed));
        }
        PQclear(result);
        copying_ = true;
        return Done{};
    }

    // COPY's text format: a backslash, a tab and a line end are written escaped.
    void append_field(std::string_view text) {
        std::size_t plain = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const char* escaped = c == '\\'   ? "\\\\"
                                  : c == '\t' ? "\\t"
                                  : c == '\n' ? "\\n"
                                  : c == '\r' ? "\\r"
                                              : nullptr;
            if (escaped == nullptr) continue;
            append_text(text.substr(plain, i - plain));
            buffer_ += escaped;
            plain = i + 1;
        }
        append_text(text.substr(plain));
    }

    void append_text(std::string_view text) {
        if (utf8_)
            append_utf8(buffer_, text);
        else
            buffer_.append(text);
    }

    // Waits while the server takes in less than is sent.
    Result<Done, DatabaseFailure> put() {
        if (buffer_.empty()) return Done{};
        const auto waiting = connection_.waiting();
        const int sent = PQputCopyData(pg_, buffer_.data(), static_cast<int>(buffer_.size()));
        buffer_.clear();
        if (sent != 1) return fail(failure(nullptr));
        return Done{};
    }

    // The results of the statement sent last, until the connection is ready for the next one.
    Result<Done, DatabaseFailure> drain() {
        std::optional<DatabaseFailure> failed;
        while (PGresult* result = PQgetResult(pg_)) {
            const ExecStatusType status = PQresultStatus(result);
            if (!failed && status != PGRES_COMMAND_OK) failed = failure(result);
            PQclear(result);
            // A COPY the server left waiting for data cannot be ended by reading.
            if (status == PGRES_COPY_IN) PQputCopyEnd(pg_, "the rows could not be sent");
        }
        if (failed) return fail(std::move(*failed));
        return Done{};
    }

    // After a failure already told, or when nothing can be told any more.
    void discard_results() { static_cast<void>(drain()); }

    DatabaseFailure failure(const PGresult* result) const {
        return server_failure(connection_, pg_, result, "Unable to copy the rows");
    }

    Connection& connection_;
    PGconn* pg_;
    bool utf8_;
    bool copying_ = false;
    std::string buffer_;
};

#endif

}  // namespace

std::unique_ptr<RowSink> sqlite_sink(Connection& connection) {
    if (!drivers_share_engines()) return nullptr;
    sqlite3* db = sqlite_handle(connection.database());
    if (db == nullptr) return nullptr;
    return std::make_unique<SqliteSink>(connection, db);
}

std::unique_ptr<RowSink> copy_sink(Connection& connection) {
#ifdef QUARVO_DRIVERS_SHARE_ENGINES
    PGconn* pg = postgres_handle(connection.database());
    if (pg == nullptr || PQstatus(pg) != CONNECTION_OK) return nullptr;
    // COPY's data is in the connection's encoding; Latin-1 bytes go as they are into a
    // connection that takes them, are made UTF-8 for one in UTF-8, and otherwise Qt's way serves.
    const char* encoding = pg_encoding_to_char(PQclientEncoding(pg));
    const std::string client = encoding ? encoding : "";
    if (client != "UTF8" && client != "LATIN1") return nullptr;
    return std::make_unique<CopySink>(connection, pg, client == "UTF8");
#else
    (void)connection;
    return nullptr;
#endif
}

}  // namespace quarvo
