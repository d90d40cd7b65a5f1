#include "database/database_location.h"

#include <QDir>
#include <QStringList>

#include "database/postgres_address.h"
#include "text/latin1_text.h"

namespace quarvo {

QString default_data_dir() {
#ifdef Q_OS_WIN
    return QStringLiteral("C:/quarvo");
#else
    return QDir::home().filePath(QStringLiteral("quarvo"));
#endif
}

std::string DatabaseLocation::describe() const {
    if (engine == Engine::SQLite) return to_latin1(QDir::toNativeSeparators(file));
    return postgres_address_text(*this);
}

std::string DatabaseLocation::server() const {
    QStringList names;
    for (const ServerHost& server : hosts)
        if (!server.host.isEmpty() && !server.host.startsWith(QLatin1Char('/')) &&
            !names.contains(server.host))
            names << server.host;
    std::string text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += address_part_shown(names[i]);
    }
    if (!text.empty()) return text;
    if (const QString service = option("service"); !service.isEmpty())
        return "the database server of the service " + address_part_shown(service);
    return "this computer's database server";
}

QString DatabaseLocation::option(const char* key) const {
    for (const AddressOption& given : options)
        if (given.key == QLatin1String(key)) return given.value;
    return {};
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
    location.engine = Engine::PostgreSQL;
    if (auto read = read_postgres_address(database_url, location); !read)
        return fail(DatabaseFailure{DatabaseProblem::BadAddress, {}, std::move(read).error()});
    return location;
}

}  // namespace quarvo
