#include "web/web_server.h"

#include <QFutureWatcher>
#include <QHttpServerRequest>
#include <QTcpSocket>

#include <cstdint>
#include <deque>
#include <utility>

#include "web/form_fields.h"
#include "web/guarded_servers.h"
#include "web/http_writing.h"

namespace quarvo::web {
namespace {

// The answers of one connection in the order of its requests: one that is ready waits for those
// before it.
class ResponseOrder : public QObject {
  public:
    explicit ResponseOrder(QTcpSocket* socket) : QObject(socket), socket_(socket) {
        setObjectName(QStringLiteral("quarvo-response-order"));
    }

    static ResponseOrder* of(QTcpSocket* socket) {
        auto* found = socket->findChild<ResponseOrder*>(QStringLiteral("quarvo-response-order"),
                                                        Qt::FindDirectChildrenOnly);
        return found != nullptr ? found : new ResponseOrder(socket);
    }

    std::uint64_t reserve() {
        waiting_.emplace_back();
        return next_ + waiting_.size() - 1;
    }

    void fill(std::uint64_t place, QByteArray bytes, bool close) {
        if (place < next_ || place - next_ >= waiting_.size()) return;
        waiting_[place - next_] = Entry{std::move(bytes), close, true};
        while (!waiting_.empty() && waiting_.front().ready) {
            const Entry entry = std::move(waiting_.front());
            waiting_.pop_front();
            ++next_;
            socket_->write(entry.bytes);
            if (entry.close) {
                waiting_.clear();
                socket_->disconnectFromHost();
                return;
            }
        }
    }

  private:
    struct Entry {
        QByteArray bytes;
        bool close = false;
        bool ready = false;
    };
    QTcpSocket* socket_;
    std::deque<Entry> waiting_;
    std::uint64_t next_ = 0;  // the place of waiting_'s front
};

Method method_of(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get:
            return Method::Get;
        case QHttpServerRequest::Method::Head:
            return Method::Head;
        case QHttpServerRequest::Method::Post:
            return Method::Post;
        default:
            return Method::Other;
    }
}

}  // namespace

WebRequest web_request(const QHttpServerRequest& request) {
    WebRequest web;
    web.method = method_of(request.method());
    const QUrl url = request.url();
    web.path = url.path(QUrl::FullyEncoded).toLatin1();
    web.query = form_fields(url.query(QUrl::FullyEncoded).toLatin1());
    web.cookie = request.value("cookie");
    web.content_type = request.value("content-type");
    web.body = request.body();
    web.peer = request.remoteAddress();
    return web;
}

WebServer::WebServer(Handler handler, RequestBounds bounds, QObject* parent)
    : QAbstractHttpServer(parent), handler_(std::move(handler)), bounds_(bounds) {}

Result<quint16, QString> WebServer::listen_on(const QHostAddress& address, quint16 port,
                                              const std::optional<QSslConfiguration>& tls) {
    QTcpServer* server = nullptr;
    if (tls) {
        auto* secure = new GuardedSslServer(bounds_);
        secure->setSslConfiguration(*tls);
        server = secure;
    } else {
        server = new GuardedTcpServer(bounds_);
    }
    if (!server->listen(address, port)) {
        const QString why = server->errorString();
        delete server;
        return fail(why);
    }
    bind(server);
    return server->serverPort();
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (RequestGuard* guard = RequestGuard::of(socket)) guard->request_taken();
    const WebRequest web = web_request(request);
    const Writing writing{web.method == Method::Head,
                          request.value("connection").toLower() == "close"};
    ResponseOrder* order = ResponseOrder::of(socket);
    const std::uint64_t place = order->reserve();
    Reply reply = handler_(web);
    if (auto* now = std::get_if<WebResponse>(&reply)) {
        order->fill(place, response_bytes(*now, writing), writing.close);
        return true;
    }
    // The watcher goes with the connection: an answer whose connection is gone is dropped.
    auto* watcher = new QFutureWatcher<WebResponse>(order);
    QObject::connect(
        watcher, &QFutureWatcher<WebResponse>::finished, order, [order, watcher, place, writing] {
            order->fill(place, response_bytes(watcher->result(), writing), writing.close);
            watcher->deleteLater();
        });
    watcher->setFuture(std::get<QFuture<WebResponse>>(reply));
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest&, QTcpSocket*) {}

}  // namespace quarvo::web
