#include "web/request_guard.h"

#include <QTcpSocket>

#include "web/http_writing.h"

namespace quarvo::web {
namespace {

// How long the client's further bytes are read and dropped after a refusal.
constexpr int linger_ms = 2000;

}  // namespace

RequestGuard::RequestGuard(QTcpSocket* socket, QObject* server, RequestBounds bounds)
    : QObject(socket), socket_(socket), server_(server), bounds_(bounds) {
    setObjectName(QStringLiteral("quarvo-request-guard"));
    // One read of the socket never holds more than a request may be.
    socket_->setReadBufferSize(static_cast<qint64>(bounds_.request));
    connect(socket_, &QTcpSocket::readyRead, this, &RequestGuard::arrived);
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
        return;
    }
    const qint64 available = socket_->bytesAvailable();
    if (available <= 0) return;
    received_ += static_cast<std::size_t>(available);
    if (!headers_done_) {
        const QByteArray seen = tail_ + socket_->peek(available);
        headers_done_ = seen.contains("\r\n\r\n");
        tail_ = seen.right(3);
        if (!headers_done_ && received_ > bounds_.headers) return refuse(431);
    }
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
    // Ends the connection once the answer is out and the client has stopped, or after a moment.
    socket_->flush();
    linger_.start(linger_ms);
    connect(socket_, &QTcpSocket::disconnected, &linger_, &QTimer::stop);
}

}  // namespace quarvo::web
