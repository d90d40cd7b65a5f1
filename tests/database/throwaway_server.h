#pragma once

// A PostgreSQL server of one test's own on 127.0.0.1, which the test may shut down the hard way
// (pg_ctl -m immediate stop, as a crash or a power cut of the server does) and start again,
// without touching the server the other tests share. Run as the postgres user when the test runs
// as root, which the server refuses to be.

#include <QString>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace quarvo::testing_support {

class ThrowawayServer {
  public:
    ThrowawayServer() = default;
    ThrowawayServer(const ThrowawayServer&) = delete;
    ThrowawayServer& operator=(const ThrowawayServer&) = delete;
    ~ThrowawayServer() {
        if (running_) stop_immediately();
    }

    // Makes the server and starts it; why it cannot run here when it cannot, empty when it runs.
    std::string start() {
        bin_ = server_programs();
        if (bin_.empty()) return "PostgreSQL's server programs are not installed";
        if (!dir_.isValid()) return "no temporary folder";
        port_ = free_port();
        if (port_ == 0) return "no free port on 127.0.0.1";
        const std::string data = dir_.path().toStdString();
        if (::geteuid() == 0) {
            if (!run("chown postgres " + data)) return "cannot hand the folder to postgres";
            as_ = "runuser -u postgres -- env -C / ";
        }
        if (!run(as_ + bin_ + "/initdb --no-sync -A trust -U quarvo -D " + data + "/data"))
            return "initdb failed";
        if (!start_again()) return "the server did not start";
        return {};
    }

    bool start_again() {
        const std::string data = dir_.path().toStdString();
        running_ = run(pg_ctl() + " -w -t 60 -l " + data + "/log -o \"-k " + data +
                       " -c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
                       " -c fsync=off\" start");
        return running_;
    }

    // Every session ends at once, without a word to its client beyond the server's notice.
    bool stop_immediately() {
        running_ = !run(pg_ctl() + " -m immediate stop");
        return !running_;
    }

    // The server's own database.
    QString url() const {
        return QStringLiteral("postgresql://quarvo@127.0.0.1:%1/postgres").arg(port_);
    }

  private:
    static bool run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    static std::string server_programs() {
        std::string newest;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error))
            if (std::filesystem::exists(entry.path() / "bin" / "initdb") &&
                entry.path().string() > newest)
                newest = entry.path().string();
        return newest.empty() ? newest : newest + "/bin";
    }

    // A port that nothing listens on now; the kernel chooses it.
    static int free_port() {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        if (probe < 0) return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(probe);
        return port;
    }

    std::string pg_ctl() const {
        return as_ + bin_ + "/pg_ctl -D " + dir_.path().toStdString() + "/data";
    }

    QTemporaryDir dir_;
    std::string bin_, as_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace quarvo::testing_support
