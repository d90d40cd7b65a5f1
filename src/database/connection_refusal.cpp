#include "database/connection_refusal.h"
#include "text/latin1_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

namespace quarvo {
namespace {

// One host and address libpq tried: where ('at "db1" (10.0.0.5), port 5432'), and why it failed,
// the first line of libpq's words; the lines after it are libpq's advice ("Is the server
// running on that host ...?"), which the operator's words replace.
struct Attempt {
    QString where;
    QString reason;
};

std::vector<Attempt> attempts_of(const QString& message) {
    static const QRegularExpression header(
        QStringLiteral("^connection to server (.*?) failed: (.*)$"));
    std::vector<Attempt> attempts;
    for (QString line : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.simplified();
        if (line.isEmpty()) continue;
        const QRegularExpressionMatch match = header.match(line);
        if (match.hasMatch())
            attempts.push_back({match.captured(1), match.captured(2)});
        else if (attempts.empty())
            attempts.push_back({QString(), line});
    }
    static const QRegularExpression severity(QStringLiteral("^(FATAL|ERROR|PANIC): "));
    for (Attempt& attempt : attempts) attempt.reason.remove(severity);
    return attempts;
}

// Latin-1, as every message; the commands show a control character in it escaped.
std::string text(const QString& words) {
    return to_latin1(words);
}

std::string quoted_part(const QRegularExpressionMatch& match, int group) {
    return "\"" + text(match.captured(group)) + "\"";
}

std::string root_certificate(const DatabaseLocation& location) {
    const QString file = location.option("sslrootcert");
    return file.isEmpty() ? std::string("~/.postgresql/root.crt") : text(file);
}

// The words for the causes an office meets; none for any other.
std::optional<std::string> certificate_words(const QString& reason,
                                             const DatabaseLocation& location) {
    static const QRegularExpression other_name(QStringLiteral(
        "server certificate for \"(.*)\"(?: \\(and \\d+ other names?\\))? does not match host "
        "name \"(.*)\""));
    static const QRegularExpression no_root(
        QStringLiteral("root certificate file \"(.*)\" does not exist"));
    if (reason.contains(QLatin1String("certificate verify failed")))
        return "the server's certificate is not signed by the certificate authority in " +
               root_certificate(location) +
               ", so it cannot be trusted to be the server of the address";
    if (const auto match = other_name.match(reason); match.hasMatch())
        return "the server's certificate is made out to the host name " + quoted_part(match, 1) +
               ", not to " + quoted_part(match, 2) +
               ", the host name in the address; use the host name that the certificate names";
    if (const auto match = no_root.match(reason); match.hasMatch())
        return "the certificate authority file " + quoted_part(match, 1) +
               ", against which the server's certificate is checked, does not exist; give the "
               "office's certificate authority with sslrootcert=FILE";
    if (reason.contains(QLatin1String("server does not support SSL, but SSL was required")))
        return "the server does not offer encrypted connections, which the address asks for "
               "with sslmode=" +
               text(location.option("sslmode"));
    return std::nullopt;
}

std::optional<std::string> refusal_words(const QString& reason, const DatabaseLocation& location) {
    static const QRegularExpression no_entry(QStringLiteral(
        "no pg_hba.conf entry for host \"(.*)\", user \"(.*)\", database \"(.*?)\"(, no "
        "encryption)?"));
    static const QRegularExpression password(
        QStringLiteral("password authentication failed for user \"(.*)\""));
    static const QRegularExpression no_connect(
        QStringLiteral("permission denied for database \"(.*)\""));
    static const QRegularExpression no_role(QStringLiteral("role \"(.*)\" does not exist"));
    if (const auto match = no_entry.match(reason); match.hasMatch()) {
        if (!match.captured(4).isEmpty())
            return std::string(
                       "the server refused the connection because it was not encrypted: the "
                       "server takes only encrypted connections, so ask for one with "
                       "sslmode=verify-full") +
                   (location.option("sslmode") == QLatin1String("disable")
                        ? " instead of sslmode=disable"
                        : "");
        return "the server refused the connection: its rules of access let user " +
               quoted_part(match, 2) + " into the database " + quoted_part(match, 3) + " from " +
               text(match.captured(1)) + " by no connection of this kind";
    }
    if (const auto match = password.match(reason); match.hasMatch())
        return "the server refused the password of user " + quoted_part(match, 1) +
               " (from PGPASSWORD or the password file)";
    if (reason.contains(QLatin1String("no password supplied")))
        return std::string(
            "the server asks for a password, and neither PGPASSWORD nor the password file "
            "holds one for this address");
    if (const auto match = no_connect.match(reason); match.hasMatch())
        return "your database account may not connect to the database " + quoted_part(match, 1) +
               "; ask the administrator of " + location.server() + " for the right to connect";
    if (const auto match = no_role.match(reason); match.hasMatch())
        return "the server has no database account " + quoted_part(match, 1);
    if (reason.contains(QLatin1String("session is read-only")) ||
        reason.contains(QLatin1String("server is in hot standby mode")))
        return std::string(
            "the server is a standby, which takes no surveys until it is promoted to primary");
    return std::nullopt;
}

}  // namespace

std::string connection_refusal(const QString& libpq_message, const DatabaseLocation& location) {
    const std::vector<Attempt> attempts = attempts_of(libpq_message);
    std::vector<std::string> parts;
    for (const Attempt& attempt : attempts) {
        std::optional<std::string> words = certificate_words(attempt.reason, location);
        if (!words) words = refusal_words(attempt.reason, location);
        std::string part;
        if (!words && attempt.where.isEmpty())
            part = text(attempt.reason);
        else if (!words)
            part =
                "connection to server " + text(attempt.where) + " failed: " + text(attempt.reason);
        else if (attempts.size() > 1)
            part = text(attempt.where) + ": " + *words;
        else
            part = *words;
        if (part.ends_with('.')) part.pop_back();
        if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(part);
    }
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : "; ") + part;
    return joined;
}

}  // namespace quarvo
