#pragma once

// The bound on what one request may send: its request line and headers, and its body. Qt's HTTP
// server reads a whole request into memory before anyone sees it; the guard sits on each
// connection before the server's reading, counts what arrives for the request being read, and
// over the bound answers 431 (headers) or 413 (the whole request) itself: the server then never
// sees the connection again, what it held of the request is let go, and whatever the client
// still sends is read and dropped for a moment, so that the answer reaches it, before the
// connection ends.

#include <QObject>
#include <QTimer>

#include <cstddef>

class QTcpSocket;

namespace quarvo::web {

struct RequestBounds {
    std::size_t headers = 16384;  // request line and headers
    std::size_t request = 65536;  // all of it, the body included
};

class RequestGuard : public QObject {
    Q_OBJECT
  public:
    // Watches `socket` for `server`, whose own reading of it must be connected after this.
    RequestGuard(QTcpSocket* socket, QObject* server, RequestBounds bounds);

    // The server has taken a whole request: counting starts again for the next one.
    void request_taken();

    // The guard of the socket; none for a socket without one.
    static RequestGuard* of(QTcpSocket* socket);

  private:
    void arrived();
    void refuse(int status);

    QTcpSocket* socket_;
    QObject* server_;
    RequestBounds bounds_;
    std::size_t received_ = 0;
    bool headers_done_ = false;
    QByteArray tail_;  // the last bytes seen, for an end of the headers split across reads
    bool refused_ = false;
    QTimer quiet_;   // the client has stopped sending: the connection ends
    QTimer linger_;  // the longest the client's bytes are dropped before the connection is cut
};

}  // namespace quarvo::web
