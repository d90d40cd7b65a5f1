#include "database/engine_handles.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <mutex>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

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

std::atomic<bool> connecting_quietly{false};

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

void drop_standard_error_while_connecting() {
    connecting_quietly = true;
}

bool open_server_connection(QSqlDatabase& database) {
#ifdef Q_OS_UNIX
    if (!connecting_quietly) return database.open();
    // One connection at a time puts standard error aside, so that each puts back what it found.
    static std::mutex aside;
    const std::lock_guard<std::mutex> held(aside);
    std::fflush(stderr);
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved < 0 || nowhere < 0 || ::dup2(nowhere, STDERR_FILENO) < 0) {
        if (saved >= 0) ::close(saved);
        if (nowhere >= 0) ::close(nowhere);
        return database.open();
    }
    ::close(nowhere);
    const bool opened = database.open();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    return opened;
#else
    return database.open();
#endif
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
