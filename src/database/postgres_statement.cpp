/*
 * Sends one statement through the libpq connection that Qt's driver already holds, and words a
 * failure as a QSqlError so that it passes through the same Connection::failure path. An empty
 * optional means nothing was sent, so the caller can still run the statement another way; a filled
 * one is the final outcome. Without QUARVO_DRIVERS_SHARE_ENGINES the optional is empty on every
 * call.
 */
#include "database/postgres_statement.h"

#include <QSqlError>

#include <vector>

#include "database/engine_handles.h"
#include "text/latin1_text.h"

#ifdef QUARVO_DRIVERS_SHARE_ENGINES
#include <libpq-fe.h>
#endif

namespace quarvo {

#ifdef QUARVO_DRIVERS_SHARE_ENGINES

DatabaseFailure server_failure(const Connection& connection, pg_conn* pg, const pg_result* result,
                               const char* what) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QString code = state ? from_latin1(state) : QString();
    // Failures that libpq itself raises carry no SQLSTATE, so a dead connection is given 08006,
    // connection failure.
    if (code.isEmpty() && PQstatus(pg) == CONNECTION_BAD) code = QStringLiteral("08006");
    const char* words = result ? PQresultErrorMessage(result) : "";
    // A null result, or one without a message, leaves the connection's last error as the only
    // explanation.
    if (words == nullptr || *words == '\0') words = PQerrorMessage(pg);
    return connection.failure(QSqlError(QString::fromLatin1(what), QString::fromUtf8(words),
                                        QSqlError::StatementError, code));
}

std::optional<Result<Done, DatabaseFailure>> run_on_server(Connection& connection,
                                                           const std::string& sql,
                                                           std::span<const StatementValue> values) {
    PGconn* pg = postgres_handle(connection.database());
    if (pg == nullptr || PQstatus(pg) != CONNECTION_OK) return std::nullopt;
    const char* encoding = pg_encoding_to_char(PQclientEncoding(pg));
    const std::string client = encoding ? encoding : "";
    if (client != "UTF8" && client != "LATIN1") return std::nullopt;
    // A statement of Qt's still unfinished on the connection would be cut off.
    using Ran = Result<Done, DatabaseFailure>;
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        return Ran(fail(connection.failure(DatabaseProblem::Other,
                                           "the connection is busy with another statement")));
    // Sized once before the loop: `data` points into these strings, and growing the vector could
    // move them. An entry left null in `data` is sent as SQL NULL.
    std::vector<std::string> texts(values.size());
    std::vector<const char*> data(values.size(), nullptr);
    std::vector<int> lengths(values.size(), 0);
    std::vector<int> formats(values.size(), 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const StatementValue& v = values[i];
        if (!v.value) continue;
        if (v.bytes) {
            data[i] = v.value->data();
            lengths[i] = static_cast<int>(v.value->size());
            // Format 1 is binary: libpq goes by the length, so zero bytes inside the value
            // survive.
            formats[i] = 1;
            continue;
        }
        // Latin-1 byte E9 goes out as C3 A9 to a UTF8 client, unchanged to a LATIN1 one.
        texts[i] = client == "UTF8" ? from_latin1(*v.value).toStdString() : std::string(*v.value);
        data[i] = texts[i].c_str();
        lengths[i] = static_cast<int>(texts[i].size());
    }
    const auto waiting = connection.waiting();
    // With no parameter types given, the server infers each from its place in the statement.
    PGresult* result = PQexecParams(pg, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    data.data(), lengths.data(), formats.data(), 0);
    const ExecStatusType status = PQresultStatus(result);
    std::optional<DatabaseFailure> failed;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        failed = server_failure(connection, pg, result, "Unable to run the statement");
    // Freed only after server_failure has copied the state and message, which point into the
    // result.
    PQclear(result);
    if (failed) return Ran(fail(std::move(*failed)));
    return Ran(Done{});
}

#else

std::optional<Result<Done, DatabaseFailure>> run_on_server(Connection&, const std::string&,
                                                           std::span<const StatementValue>) {
    return std::nullopt;
}

#endif

}  // namespace quarvo
