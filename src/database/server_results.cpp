#include "database/server_results.h"

#include <QSqlError>

#include "text/latin1_text.h"

#ifdef QUARVO_DRIVERS_SHARE_ENGINES
#include <libpq-fe.h>
#endif

namespace quarvo {

DatabaseFailure server_failure(const Connection& connection, pg_conn* pg, const pg_result* result,
                               const char* what) {
#ifdef QUARVO_DRIVERS_SHARE_ENGINES
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QString code = state ? from_latin1(state) : QString();
    if (code.isEmpty() && PQstatus(pg) == CONNECTION_BAD) code = QStringLiteral("08006");
    const char* words = result ? PQresultErrorMessage(result) : "";
    if (words == nullptr || *words == '\0') words = PQerrorMessage(pg);
    return connection.failure(QSqlError(QString::fromLatin1(what), QString::fromUtf8(words),
                                        QSqlError::StatementError, code));
#else
    (void)pg;
    (void)result;
    return connection.failure(DatabaseProblem::Other, what);
#endif
}

}  // namespace quarvo
