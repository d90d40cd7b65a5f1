#include "web/request_guard.h"

#include <QTcpSocket>

#include "web/http_writing.h"

namespace quarvo::web {
namespace {

// After a refusal: how long the client must be quiet for the connection to end, and how long
// its further bytes are read and dropped at most.
constexpr int quiet_ms = 150;
constexpr int linger_ms = 2000;

}  // namespace

RequestGuard::RequestGuard(QTcpSocket* socket, QObject* server, RequestBounds bounds)
    : QObject(socket), socket_(socket), server_(server), bounds_(bounds) {
    setObjectName(QStringLiteral("quarvo-request-guard"));
    // The socket holds at most a little more than a request may be: Qt's server keeps a request
    // in the socket's buffer until it is whole, and the guard must see it grow past the bound.
    const std::size_t buffer = bounds_.request + bounds_.headers;
    socket_->setReadBufferSize(static_cast<qint64>(buffer));
    connect(socket_, &QTcpSocket::readyRead, this, &RequestGuard::arrived);
    quiet_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, socket_, &QTcpSocket::disconnectFromHost);
    linger_.setSingleShot(true);
    connect(&linger_, &QTimer::timeout, socket_, &QTcpSocket::abort);
}

RequestGuard* RequestGuard::of(QTcpSocket* socket) {
    return socket->findChild<RequestGuard*>(QStringLiteral("quarvo-request-guard"),
                                            Qt::FindDirectChildrenOnly);
}

void RequestGuard::request_taken() {
    received_ = 0;
    headers_done_ = false;
    tail_.clear();
}

void RequestGuard::arrived() {
    if (refused_) {
        socket_->readAll();
        quiet_.start(quiet_ms);
        return;
    }
    const qint64 available = socket_->bytesAvailable();
    if (available <= 0) return;
    if (!headers_done_) {
        const QByteArray seen = tail_ + socket_->peek(available);
        const qsizetype end = seen.indexOf("\r\n\r\n");
        headers_done_ = end >= 0;
        // The request line and headers: what came before, and of this read up to their end.
        const std::size_t headers =
            received_ +
            static_cast<std::size_t>(headers_done_ ? end + 4 - tail_.size() : available);
        tail_ = seen.right(3);
        if (headers > bounds_.headers) {
            received_ += static_cast<std::size_t>(available);
            return refuse(431);
        }
    }
    received_ += static_cast<std::size_t>(available);
    if (received_ > bounds_.request) refuse(413);
}

void RequestGuard::refuse(int status) {
    refused_ = true;
    // The server reads this connection no more, and lets go of what it held of the request.
    disconnect(socket_, &QTcpSocket::readyRead, server_, nullptr);
    if (socket_->isTransactionStarted()) socket_->commitTransaction();
    socket_->readAll();
    const QString why = status == 431 ? QStringLiteral("The request's headers are too long.")
                                      : QStringLiteral("The request is too large.");
    socket_->write(response_bytes(text_response(status, why), Writing{false, true}));
    // Ends the connection once the answer is out and the client has stopped sending, or after a
    // moment whatever it does.
    socket_->flush();
    quiet_.start(quiet_ms);
    linger_.start(linger_ms);
    connect(socket_, &QTcpSocket::disconnected, &linger_, &QTimer::stop);
    connect(socket_, &QTcpSocket::disconnected, &quiet_, &QTimer::stop);
}

}  // namespace quarvo::web
