#pragma once

// A client of the web view for the tests: raw requests sent on a connection of their own from a
// thread of their own (the server answers on the test's event loop meanwhile), and what came
// back read into its status, headers and body. With an authority's certificate, over TLS.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslSocket>
#include <QString>
#include <QTcpSocket>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tests/event_loop.h"

namespace quarvo::testing_support {

struct Answer {
    int status = 0;                                   // 0: no answer
    std::multimap<std::string, std::string> headers;  // names in lower case
    QByteArray body;
    bool closed = false;  // the server ended the connection

    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

inline Answer parse_answer(const QByteArray& bytes) {
    Answer answer;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0 || !bytes.startsWith("HTTP/1.1 ")) return answer;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    answer.status = lines.front().mid(9, 3).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0) continue;
        answer.headers.emplace(lines[i].left(colon).trimmed().toLower().toStdString(),
                               lines[i].mid(colon + 1).trimmed().toStdString());
    }
    answer.body = bytes.mid(end + 4);
    return answer;
}

struct Connect {
    Connect(quint16 to_port, std::optional<QSslCertificate> trusted = std::nullopt,
            int wait_ms = 20000)
        : port(to_port), authority(std::move(trusted)), timeout_ms(wait_ms) {}

    quint16 port = 0;
    std::optional<QSslCertificate> authority;  // TLS, checking the server against it
    int timeout_ms = 20000;
};

// Sends `request` as it is, reads until the answer's Content-Length is in or the server closes.
inline Answer exchange(const Connect& to, const QByteArray& request) {
    QByteArray received;
    bool closed = false;
    std::atomic<bool> done{false};
    std::thread client([&] {
        QSslSocket socket;
        if (to.authority) {
            QSslConfiguration tls = socket.sslConfiguration();
            tls.setCaCertificates({*to.authority});
            tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
            socket.setSslConfiguration(tls);
            socket.connectToHostEncrypted(QStringLiteral("localhost"), to.port);
            if (!socket.waitForEncrypted(to.timeout_ms)) {
                done = true;
                return;
            }
        } else {
            socket.connectToHost(QStringLiteral("127.0.0.1"), to.port);
            if (!socket.waitForConnected(to.timeout_ms)) {
                done = true;
                return;
            }
        }
        socket.write(request);
        socket.flush();
        while (socket.waitForReadyRead(to.timeout_ms)) {
            received += socket.readAll();
            const Answer sofar = parse_answer(received);
            const qint64 length =
                QByteArray::fromStdString(sofar.header("content-length")).toLongLong();
            if (sofar.status != 0 && (request.startsWith("HEAD ") || sofar.body.size() >= length))
                break;
        }
        received += socket.readAll();
        closed =
            socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(2000);
        done = true;
    });
    wait_until([&] { return done.load(); }, to.timeout_ms + 5000);
    client.join();
    Answer answer = parse_answer(received);
    answer.closed = closed;
    return answer;
}

// A GET (or another method) of `target` with the headers given, no body.
inline QByteArray request_of(const char* method, const QByteArray& target,
                             const QByteArray& headers = {}, const QByteArray& body = {}) {
    QByteArray out =
        QByteArray(method) + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers;
    if (!body.isEmpty() || std::string(method) == "POST")
        out += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n";
    return out + "Connection: close\r\n\r\n" + body;
}

}  // namespace quarvo::testing_support
