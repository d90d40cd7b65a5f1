#include "database/postgres_address.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace quarvo {
namespace {

// The options quarvo takes, each for what an office needs of it.
constexpr std::array<const char*, 14> option_keys = {
    "sslmode",                   // encryption, and how far the server's certificate is checked
    "sslrootcert",               // the authority that signed the server's certificate
    "sslcert",                   // the laptop's own certificate, where the server asks for one
    "sslkey",                    // and its key
    "sslcrl",                    // certificates the authority has revoked
    "sslcrldir",                 // the same, as a folder of revocation lists
    "ssl_min_protocol_version",  // the oldest TLS version the office accepts
    "connect_timeout",       // how long a server that does not take the connection is waited for
    "application_name",      // how the server's lists of sessions name this one
    "target_session_attrs",  // which of several hosts: the one that takes writes
    "options",               // settings of the server's session, such as -c search_path=...
    "service",               // an entry of pg_service.conf that holds the rest
    "hostaddr",  // each host's numeric address, where the town's names cannot be looked up; the
                 // certificate is still checked against the host's name
    "passfile",  // a password file elsewhere than ~/.pgpass
};

// Set by quarvo itself, so that every wait on the server stays bounded (connection.cpp).
constexpr std::array<const char*, 5> own_keys = {
    "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout"};

constexpr std::array<const char*, 2> secret_keys = {"password", "sslpassword"};

constexpr std::array<const char*, 6> ssl_modes = {"disable", "allow",     "prefer",
                                                  "require", "verify-ca", "verify-full"};
constexpr std::array<const char*, 6> session_kinds = {"any",     "read-write", "read-only",
                                                      "primary", "standby",    "prefer-standby"};
constexpr std::array<const char*, 4> tls_versions = {"TLSv1", "TLSv1.1", "TLSv1.2", "TLSv1.3"};

template <std::size_t n>
bool one_of(const QString& text, const std::array<const char*, n>& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return text == QLatin1String(name); });
}

template <std::size_t n>
std::string listed(const std::array<const char*, n>& names) {
    std::string words;
    for (std::size_t i = 0; i < n; ++i) words += std::string(i == 0 ? "" : ", ") + names[i];
    return words;
}

// As a message shows a part of the address: percent-encoded where it is not plain, so that a
// control character is never written out as it is.
QString encoded(const QString& text, const char* plain = "") {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArray(plain)));
}

std::string shown(const QString& text) {
    return address_part_shown(text);
}

// libpq decodes %XX in every part and nothing else ('+' stays '+'); a NUL is refused.
Result<QString, std::string> decoded(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            out += bytes[i];
            continue;
        }
        const auto hex = [&](qsizetype at) {
            return at < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[at])) != 0;
        };
        if (!hex(i + 1) || !hex(i + 2))
            return fail(std::string(
                "it holds a \"%\" that is not followed by two hexadecimal digits, as %2F for "
                "\"/\""));
        const int value = bytes.mid(i + 1, 2).toInt(nullptr, 16);
        if (value == 0) return fail(std::string("it holds %00, which no part of it may hold"));
        out += static_cast<char>(value);
        i += 2;
    }
    return QString::fromUtf8(out);
}

// What the address holds while it is read.
struct Parts {
    std::optional<QStringList> hosts;
    std::optional<QStringList> ports;
    std::optional<QString> user;
    std::optional<QString> database;
    std::vector<AddressOption> options;
};

Result<Done, std::string> set_once(std::optional<QString>& part, const QString& value,
                                   const char* name) {
    if (part) return fail("it gives the " + std::string(name) + " twice");
    part = value;
    return Done{};
}

Result<Done, std::string> read_port(const QString& port) {
    bool number = false;
    const int value = port.toInt(&number);
    if (port.isEmpty() ||
        !std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit(); }) || !number ||
        value < 1 || value > 65535)
        return fail("the port \"" + shown(port) + "\" is not a number from 1 to 65535");
    return Done{};
}

// One entry of the host list: host, [IPv6 address] or either with :port.
Result<std::pair<QString, QString>, std::string> host_entry(const QString& entry) {
    QString host = entry;
    QString port;
    if (entry.startsWith(QLatin1Char('['))) {
        const qsizetype close = entry.indexOf(QLatin1Char(']'));
        if (close < 0) return fail(std::string("an IPv6 address in it lacks its closing \"]\""));
        host = entry.mid(1, close - 1);
        const QString after = entry.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return fail(std::string("an IPv6 address in brackets may be followed only by :PORT"));
        if (!after.isEmpty()) port = after.mid(1);
    } else if (const qsizetype colon = entry.indexOf(QLatin1Char(':')); colon >= 0) {
        host = entry.left(colon);
        port = entry.mid(colon + 1);
    }
    auto decoded_host = decoded(host);
    if (!decoded_host) return fail(std::move(decoded_host).error());
    auto decoded_port = decoded(port);
    if (!decoded_port) return fail(std::move(decoded_port).error());
    if (!entry.startsWith(QLatin1Char('[')) && decoded_host->contains(QLatin1Char(':')))
        return fail(std::string("an IPv6 address must be written in brackets, as [::1]:5432"));
    return std::pair{*decoded_host, *decoded_port};
}

Result<Done, std::string> read_host_list(const QString& hostspec, Parts& parts) {
    if (hostspec.isEmpty()) return Done{};
    QStringList hosts;
    QStringList ports;
    bool any_port = false;
    for (const QString& entry : hostspec.split(QLatin1Char(','))) {
        auto read = host_entry(entry);
        if (!read) return fail(std::move(read).error());
        hosts << read->first;
        ports << read->second;
        any_port = any_port || !read->second.isEmpty();
    }
    parts.hosts = hosts;
    if (any_port) parts.ports = ports;
    return Done{};
}

Result<Done, std::string> checked_value(const QString& key, const QString& value) {
    // QPSQL hands these options to libpq with every ";" made a space.
    if (value.contains(QLatin1Char(';')))
        return fail("the value of " + key.toStdString() +
                    " holds a \";\", which cannot be passed on to the database driver");
    const auto refused = [&](const std::string& allowed) -> Result<Done, std::string> {
        return fail(key.toStdString() + "=" + shown(value) + " is not one of " + allowed);
    };
    if (key == QLatin1String("sslmode") && !one_of(value, ssl_modes))
        return refused(listed(ssl_modes));
    if (key == QLatin1String("target_session_attrs") && !one_of(value, session_kinds))
        return refused(listed(session_kinds));
    if (key == QLatin1String("ssl_min_protocol_version") && !one_of(value, tls_versions))
        return refused(listed(tls_versions));
    if (key == QLatin1String("connect_timeout")) {
        bool number = false;
        const int seconds = value.toInt(&number);
        // libpq waits for ever on 0, which would leave a server that never answers unbounded.
        if (!number || seconds < 1 ||
            !std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); }))
            return fail("connect_timeout=" + shown(value) +
                        " is not a whole number of seconds of at least 1");
    }
    return Done{};
}

Result<Done, std::string> read_option(const QString& key, const QString& value, Parts& parts) {
    if (one_of(key, secret_keys))
        return fail(std::string(
            "it holds a password; give the password in PGPASSWORD or the password file instead"));
    if (key == QLatin1String("host")) {
        if (parts.hosts) return fail(std::string("it gives the host twice"));
        parts.hosts = value.split(QLatin1Char(','));
        return Done{};
    }
    if (key == QLatin1String("port")) {
        if (parts.ports) return fail(std::string("it gives the port twice"));
        parts.ports = value.split(QLatin1Char(','));
        return Done{};
    }
    if (key == QLatin1String("user")) return set_once(parts.user, value, "user");
    if (key == QLatin1String("dbname")) return set_once(parts.database, value, "database name");
    if (one_of(key, own_keys))
        return fail("the option " + shown(key) +
                    " is set by quarvo itself, so that no wait on the server lasts for ever");
    if (!one_of(key, option_keys))
        return fail("the option \"" + shown(key) + "\" is not one quarvo takes; it takes " +
                    listed(option_keys) + ", and host, port, user and dbname");
    for (const AddressOption& given : parts.options)
        if (given.key == key) return fail("it gives the option " + key.toStdString() + " twice");
    if (auto checked = checked_value(key, value); !checked) return checked;
    parts.options.push_back({key, value});
    return Done{};
}

Result<Done, std::string> read_query(const QString& query, Parts& parts) {
    for (const QString& piece : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0 || piece.indexOf(QLatin1Char('='), equals + 1) >= 0)
            return fail("the option \"" + shown(piece.left(equals < 0 ? piece.size() : equals)) +
                        "\" is not written as KEY=VALUE");
        auto key = decoded(piece.left(equals));
        if (!key) return fail(std::move(key).error());
        auto value = decoded(piece.mid(equals + 1));
        if (!value) return fail(std::move(value).error());
        if (auto read = read_option(*key, *value, parts); !read) return read;
    }
    return Done{};
}

// The hosts with their ports: one port for every host, or one for each.
Result<std::vector<ServerHost>, std::string> servers(const Parts& parts) {
    const QStringList hosts = parts.hosts.value_or(QStringList());
    const QStringList ports = parts.ports.value_or(QStringList());
    for (const QString& port : ports)
        if (!port.isEmpty()) {
            if (auto read = read_port(port); !read) return fail(std::move(read).error());
        }
    const qsizetype count = std::max(hosts.size(), ports.size());
    if (!hosts.isEmpty() && ports.size() > 1 && ports.size() != hosts.size())
        return fail("it gives " + std::to_string(hosts.size()) + " hosts but " +
                    std::to_string(ports.size()) + " ports");
    if (hosts.size() <= 1 && ports.size() > 1)
        return fail(std::string("it gives several ports for one host"));
    std::vector<ServerHost> found;
    for (qsizetype i = 0; i < count; ++i)
        found.push_back({hosts.value(i), ports.size() == 1 ? ports[0] : ports.value(i)});
    // A single empty host without a port is no host given.
    if (found.size() == 1 && found[0].host.isEmpty() && found[0].port.isEmpty()) found.clear();
    return found;
}

}  // namespace

std::string address_part_shown(const QString& part) {
    return encoded(part, "/:,@+").toStdString();
}

std::span<const char* const> address_option_keys() {
    return option_keys;
}

QString conninfo_quoted(const QString& value) {
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

Result<Done, std::string> read_postgres_address(const QString& address,
                                                DatabaseLocation& location) {
    QString rest;
    if (address.startsWith(QLatin1String("postgresql://")))
        rest = address.mid(13);
    else if (address.startsWith(QLatin1String("postgres://")))
        rest = address.mid(11);
    else
        return fail(std::string(
            "it must begin with postgresql://, as in postgresql://USER@HOST:PORT/DBNAME"));
    Parts parts;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    const QString query = question < 0 ? QString() : rest.mid(question + 1);
    if (question >= 0) rest.truncate(question);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString authority = slash < 0 ? rest : rest.left(slash);
    if (slash >= 0) {
        auto name = decoded(rest.mid(slash + 1));
        if (!name) return fail(std::move(name).error());
        if (!name->isEmpty()) parts.database = *name;
    }
    const qsizetype at = authority.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString userinfo = authority.left(at);
        if (userinfo.contains(QLatin1Char(':')))
            return fail(std::string(
                "it holds a password; give the password in PGPASSWORD or the password file "
                "instead"));
        auto user = decoded(userinfo);
        if (!user) return fail(std::move(user).error());
        if (!user->isEmpty()) parts.user = *user;
    }
    if (auto hosts = read_host_list(authority.mid(at + 1), parts); !hosts) return hosts;
    if (auto options = read_query(query, parts); !options) return options;
    auto found = servers(parts);
    if (!found) return fail(std::move(found).error());
    location.hosts = std::move(*found);
    location.user = parts.user.value_or(QString());
    location.database_name = parts.database.value_or(QString());
    location.options = std::move(parts.options);
    return Done{};
}

std::string postgres_address_text(const DatabaseLocation& location) {
    QString text = QStringLiteral("postgresql://");
    if (!location.user.isEmpty()) text += encoded(location.user) + QLatin1Char('@');
    // A socket's folder reads better as the host option than percent-encoded before the path.
    const bool sockets =
        std::any_of(location.hosts.begin(), location.hosts.end(),
                    [](const ServerHost& h) { return h.host.startsWith(QLatin1Char('/')); });
    QStringList hosts;
    QStringList ports;
    for (const ServerHost& server : location.hosts) {
        hosts << (sockets ? server.host : encoded(server.host));
        ports << server.port;
        if (sockets) continue;
        if (server.host.contains(QLatin1Char(':'))) hosts.back() = u'[' + server.host + u']';
        if (!server.port.isEmpty()) hosts.back() += QLatin1Char(':') + server.port;
    }
    QStringList options;
    if (sockets) {
        options << QStringLiteral("host=") + encoded(hosts.join(QLatin1Char(',')), "/,");
        if (std::any_of(ports.begin(), ports.end(), [](const QString& p) { return !p.isEmpty(); }))
            options << QStringLiteral("port=") + ports.join(QLatin1Char(','));
    } else {
        text += hosts.join(QLatin1Char(','));
    }
    text += QLatin1Char('/') + encoded(location.database_name);
    for (const AddressOption& option : location.options)
        options << option.key + QLatin1Char('=') + encoded(option.value, "/:,@+");
    if (!options.isEmpty()) text += QLatin1Char('?') + options.join(QLatin1Char('&'));
    return text.toStdString();
}

}  // namespace quarvo
