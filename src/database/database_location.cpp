#include "database/database_location.h"
#include "text/latin1_text.h"

#include <QDir>
#include <QUrl>

namespace quarvo {
namespace {

Failure<DatabaseFailure> bad_address(std::string why) {
    return fail(DatabaseFailure{DatabaseProblem::BadAddress, {}, std::move(why)});
}

}  // namespace

QString default_data_dir() {
#ifdef Q_OS_WIN
    return QStringLiteral("C:/quarvo");
#else
    return QDir::home().filePath(QStringLiteral("quarvo"));
#endif
}

std::string DatabaseLocation::describe() const {
    if (engine == Engine::SQLite) return to_latin1(QDir::toNativeSeparators(file));
    QString address = QStringLiteral("postgresql://");
    if (!user.isEmpty()) address += user + QLatin1Char('@');
    address += host + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + database_name;
    return to_latin1(address);
}

Result<DatabaseLocation, DatabaseFailure> database_location(const QString& data_dir,
                                                            const QString& database_url) {
    DatabaseLocation location;
    location.data_dir = data_dir;
    if (database_url.isEmpty()) {
        location.engine = Engine::SQLite;
        location.file = QDir(data_dir).filePath(QStringLiteral("quarvo.db"));
        return location;
    }

    const QUrl url(database_url, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() ||
        (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")))
        return bad_address("it must have the form postgresql://USER@HOST:PORT/DBNAME");
    if (!url.password().isEmpty())
        return bad_address(
            "it holds a password; give the password in PGPASSWORD or the password file instead");
    if (url.hasQuery() || url.hasFragment())
        return bad_address("options after the database name are not supported");
    QString name = url.path();
    if (name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return bad_address("it must name one database after the host, as in /DBNAME");
    if (url.host().isEmpty()) return bad_address("it must name the server's host");

    location.engine = Engine::PostgreSQL;
    location.host = url.host();
    location.port = url.port(5432);
    location.user = url.userName();
    location.database_name = name;
    return location;
}

}  // namespace quarvo
