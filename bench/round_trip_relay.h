#pragma once

// A TCP relay between PostgreSQL clients and their server that counts the round trips the clients
// make: each message after which a client waits for the server before it goes on (a simple Query,
// the Sync that ends a message group of the extended protocol, the end or failure of a COPY's
// data), besides the connections, the COPY data messages and the bytes each way. Connecting to
// its port instead of the server's is all a client has to do; the counts are exact whatever the
// client library does.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarvo::bench {

class RoundTripRelay {
  public:
    struct Counts {
        long connections = 0;
        long round_trips = 0;
        long copy_data = 0;
        long bytes_to_server = 0;
        long bytes_to_client = 0;
    };

    RoundTripRelay(const std::string& server_host, int server_port) {
        server_.sin_family = AF_INET;
        server_.sin_port = htons(static_cast<uint16_t>(server_port));
        inet_pton(AF_INET, server_host == "localhost" ? "127.0.0.1" : server_host.c_str(),
                  &server_.sin_addr);
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in here{};
        here.sin_family = AF_INET;
        here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0 ||
            ::listen(listener_, 16) != 0)
            return;
        socklen_t size = sizeof here;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&here), &size);
        port_ = ntohs(here.sin_port);
        relay_ = std::thread([this] { run(); });
    }
    ~RoundTripRelay() {
        stop_ = true;
        if (relay_.joinable()) relay_.join();
        for (auto& link : links_) {
            ::close(link->client);
            ::close(link->server);
        }
        ::close(listener_);
    }
    RoundTripRelay(const RoundTripRelay&) = delete;
    RoundTripRelay& operator=(const RoundTripRelay&) = delete;

    int port() const { return port_; }
    Counts counts() {
        std::lock_guard lock(mutex_);
        return counts_;
    }
    void reset() {
        std::lock_guard lock(mutex_);
        counts_ = {};
    }

  private:
    struct Link {
        int client = -1;
        int server = -1;
        bool starting = true;  // before the startup message, messages carry no type byte
        std::string pending;   // the client's bytes of a message not yet complete
    };

    void run() {
        while (!stop_) {
            std::vector<pollfd> watched{{listener_, POLLIN, 0}};
            for (auto& link : links_) {
                watched.push_back({link->client, POLLIN, 0});
                watched.push_back({link->server, POLLIN, 0});
            }
            if (::poll(watched.data(), watched.size(), 50) <= 0) continue;
            if (watched[0].revents & POLLIN) accept_one();
            for (std::size_t i = 0; i < links_.size(); ++i) {
                Link& link = *links_[i];
                if (watched[1 + 2 * i].revents & (POLLIN | POLLHUP))
                    forward(link, link.client, link.server, true);
                if (watched[2 + 2 * i].revents & (POLLIN | POLLHUP))
                    forward(link, link.server, link.client, false);
            }
            std::erase_if(links_, [](const auto& link) { return link->client < 0; });
        }
    }

    void accept_one() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(server, reinterpret_cast<const sockaddr*>(&server_), sizeof server_) != 0) {
            ::close(client);
            ::close(server);
            return;
        }
        auto link = std::make_unique<Link>();
        link->client = client;
        link->server = server;
        links_.push_back(std::move(link));
        std::lock_guard lock(mutex_);
        ++counts_.connections;
    }

    void forward(Link& link, int from, int to, bool to_server) {
        char buffer[1 << 16];
        const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
        if (got <= 0) {
            ::close(link.client);
            ::close(link.server);
            link.client = link.server = -1;
            return;
        }
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t now =
                ::send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
            if (now <= 0) return;
            sent += now;
        }
        std::lock_guard lock(mutex_);
        (to_server ? counts_.bytes_to_server : counts_.bytes_to_client) += got;
        if (to_server)
            count_messages(link, std::string_view(buffer, static_cast<std::size_t>(got)));
    }

    static uint32_t length_at(const std::string& bytes, std::size_t at) {
        uint32_t length = 0;
        std::memcpy(&length, bytes.data() + at, 4);
        return ntohl(length);
    }

    void count_messages(Link& link, std::string_view bytes) {
        link.pending.append(bytes);
        for (;;) {
            const std::size_t head = link.starting ? 0 : 1;
            if (link.pending.size() < head + 4) return;
            const std::size_t size = head + length_at(link.pending, head);
            if (link.pending.size() < size) return;
            if (link.starting) {
                // An SSL or GSS request is answered by one byte; the startup message follows.
                const uint32_t code = length_at(link.pending, 4);
                link.starting = code == 80877103 || code == 80877104;
            } else {
                switch (link.pending[0]) {
                    case 'Q':  // a simple query
                    case 'S':  // the end of an extended query's messages
                    case 'c':  // the end of a COPY's data
                    case 'f':  // a COPY given up
                        ++counts_.round_trips;
                        break;
                    case 'd':
                        ++counts_.copy_data;
                        break;
                    default:
                        break;
                }
            }
            link.pending.erase(0, size);
        }
    }

    sockaddr_in server_{};
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread relay_;
    std::vector<std::unique_ptr<Link>> links_;
    std::mutex mutex_;
    Counts counts_;
};

}  // namespace quarvo::bench
