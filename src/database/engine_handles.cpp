#include "database/engine_handles.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <QtGlobal>

#include "dump/standard_error_aside.h"

#ifdef QUARVO_DRIVERS_SHARE_ENGINES
#include <libpq-fe.h>
#endif

namespace quarvo {
namespace {

template <class Handle>
Handle* driver_handle(const QSqlDatabase& database, const char* type) {
    if (!database.isOpen()) return nullptr;
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), type) != 0) return nullptr;
    return *static_cast<Handle* const*>(handle.constData());
}

#ifdef QUARVO_DRIVERS_SHARE_ENGINES
void drop_notice(void* /*unused*/, const char* /*message*/) {}
#endif

}  // namespace

bool drivers_share_engines() {
#ifdef QUARVO_DRIVERS_SHARE_ENGINES
    return true;
#else
    return false;
#endif
}

sqlite3* sqlite_handle(const QSqlDatabase& database) {
    return driver_handle<sqlite3>(database, "sqlite3*");
}

pg_conn* postgres_handle(const QSqlDatabase& database) {
#ifdef QUARVO_DRIVERS_SHARE_ENGINES
    return driver_handle<pg_conn>(database, "pg_conn*");
#else
    (void)database;
    return nullptr;
#endif
}

void drop_server_notices(const QSqlDatabase& database) {
#ifdef QUARVO_DRIVERS_SHARE_ENGINES
    if (pg_conn* connection = postgres_handle(database))
        PQsetNoticeProcessor(connection, drop_notice, nullptr);
#else
    (void)database;
#endif
}

bool open_server_connection(QSqlDatabase& database) {
    const StandardErrorAside aside;
    return database.open();
}

int postgres_socket(const QSqlDatabase& database) {
#ifdef QUARVO_DRIVERS_SHARE_ENGINES
    pg_conn* pg = postgres_handle(database);
    return pg != nullptr ? PQsocket(pg) : -1;
#else
    (void)database;
    return -1;
#endif
}

}  // namespace quarvo
