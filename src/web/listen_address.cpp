/*
 * Turns the --listen text into an address and port, decides whether that address may be served as
 * asked, and spells the URL to open. The three functions share no state, and a refusal comes back
 * as text for the operator.
 */
#include "web/listen_address.h"

namespace quarvo::web {

Result<ListenAddress, QString> read_listen_address(const QString& text) {
    auto refused = [&] {
        return fail(QStringLiteral("--listen %1 is not an address and port such as 127.0.0.1:8080 "
                                   "or [::1]:8080.")
                        .arg(text));
    };
    // The last colon parts host from port, as an IPv6 host has colons of its own: "[::1]:8443"
    // gives "[::1]" and "8443". No colon (-1) and an empty host (0) are both refused.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) return refused();
    QString host = text.left(colon);
    bool number = false;
    const uint port = text.mid(colon + 1).toUInt(&number);
    // toUInt accepts 70000, which the 16-bit cast below would wrap to 4464.
    if (!number || port > 65535) return refused();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return refused();  // an IPv6 address without its brackets
    ListenAddress where;
    where.port = static_cast<quint16>(port);
    if (host == QLatin1String("localhost")) {
        where.address = QHostAddress(QHostAddress::LocalHost);
        return where;
    }
    if (!where.address.setAddress(host)) return refused();
    return where;
}

std::optional<QString> exposure_refusal(const QHostAddress& address, bool tls, bool accounts) {
    if (address.isLoopback() || (tls && accounts)) return std::nullopt;
    QStringList missing;
    if (!tls) missing << QStringLiteral("--tls-certificate and --tls-key");
    if (!accounts) missing << QStringLiteral("--accounts");
    // One arg() call fills both places, so a "%" in the address (an IPv6 scope) is not taken for a
    // placeholder.
    return QStringLiteral(
               "quarvo serve does not listen on %1 without %2: anyone on the network "
               "could read the surveys there, and see the passwords on their way. "
               "Listen on 127.0.0.1, or give a certificate, its key and an accounts "
               "file.")
        .arg(address.toString(), missing.join(QStringLiteral(" and ")));
}

QString address_to_open(const ListenAddress& where, quint16 port, bool tls) {
    const QString host = where.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + where.address.toString() + QLatin1Char(']')
                             : where.address.toString();
    return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
           QLatin1Char(':') + QString::number(port) + QLatin1Char('/');
}

}  // namespace quarvo::web
