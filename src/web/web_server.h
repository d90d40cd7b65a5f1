#pragma once

// The HTTP server of the web view over Qt's: every request is handed over as a WebRequest, and
// its answer, ready at once or later from work on another thread, is written with the headers
// every response carries. Answers go out in the order their requests came on a connection; an
// answer whose connection has gone meanwhile is dropped.

#include <QAbstractHttpServer>
#include <QFuture>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

#include "base/result.h"
#include "web/request_guard.h"
#include "web/web_request.h"
#include "web/web_response.h"

class QTcpSocket;

namespace quarvo::web {

// An answer now, or one that work off the event loop gives later.
using Reply = std::variant<WebResponse, QFuture<WebResponse>>;

class WebServer : public QAbstractHttpServer {
  public:
    using Handler = std::function<Reply(const WebRequest&)>;

    explicit WebServer(Handler handler, RequestBounds bounds = {}, QObject* parent = nullptr);

    // Listens on `address` (never every interface unless asked for), over TLS when `tls` is
    // given; the port it listens on (`port` 0: one the system chooses), or why it cannot.
    Result<quint16, QString> listen_on(const QHostAddress& address, quint16 port,
                                       const std::optional<QSslConfiguration>& tls);

  protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

  private:
    Handler handler_;
    RequestBounds bounds_;
};

// What of Qt's request the web view reads.
WebRequest web_request(const QHttpServerRequest& request);

}  // namespace quarvo::web
