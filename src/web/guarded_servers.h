#pragma once

// The listening sockets of the web view: plain TCP on the loopback, or TLS (QSslServer). Each
// connection it hands to the HTTP server (its parent, once bound) comes with a RequestGuard, set
// before the HTTP server starts reading it.

#include <QSslServer>
#include <QTcpServer>

#include "web/request_guard.h"

namespace quarvo::web {

template <class Listening>
class Guarded : public Listening {
  public:
    explicit Guarded(RequestBounds bounds) : bounds_(bounds) {}

    QTcpSocket* nextPendingConnection() override {
        QTcpSocket* socket = Listening::nextPendingConnection();
        if (socket != nullptr) new RequestGuard(socket, this->parent(), bounds_);
        return socket;
    }

  private:
    RequestBounds bounds_;
};

using GuardedTcpServer = Guarded<QTcpServer>;
using GuardedSslServer = Guarded<QSslServer>;

}  // namespace quarvo::web
