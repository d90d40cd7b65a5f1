#pragma once

// Where the web view listens, as --listen gives it (ADDRESS:PORT, an IPv6 address in brackets),
// and whether it may: on an address beyond the loopback, where anyone on the network can reach
// it, only with TLS and accounts.

#include <QHostAddress>
#include <QString>

#include <optional>

#include "base/result.h"

namespace quarvo::web {

inline constexpr const char* default_listen = "127.0.0.1:8080";

struct ListenAddress {
    QHostAddress address;
    quint16 port = 0;
};

// "127.0.0.1:8080", "[::1]:8443", "0.0.0.0:8443", "localhost:8080"; the refusal names the text.
Result<ListenAddress, QString> read_listen_address(const QString& text);

// Why the web view must not start on `address` as asked; none when it may.
std::optional<QString> exposure_refusal(const QHostAddress& address, bool tls, bool accounts);

// The address to open in a browser: "http://127.0.0.1:8080/", "https://[::1]:8443/".
QString address_to_open(const ListenAddress& where, quint16 port, bool tls);

}  // namespace quarvo::web
