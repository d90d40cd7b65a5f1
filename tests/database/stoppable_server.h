#pragma once

// A PostgreSQL server of its own on 127.0.0.1 that a test can stop (SIGSTOP to the postmaster and
// every process of it) and continue: the kernel goes on answering the connections' packets, so
// the server looks alive to keepalives and the TCP user timeout while it answers nothing, as a
// server does whose machine is overloaded or whose disk hangs. Needs root (the server runs as the
// postgres user) and PostgreSQL's server programs.

#include <QString>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/database_location.h"

namespace quarvo::testing_support {

class StoppableServer {
  public:
    StoppableServer() = default;
    StoppableServer(const StoppableServer&) = delete;
    StoppableServer& operator=(const StoppableServer&) = delete;
    ~StoppableServer() {
        resume();
        if (started_) run(pg_ctl() + " -m immediate stop");
    }

    // Starts the server; why it cannot run here when it cannot, empty when it runs.
    std::string start() {
        if (::geteuid() != 0) return "needs root to run a server as the postgres user";
        bin_ = server_programs();
        if (bin_.empty()) return "PostgreSQL's server programs are not installed";
        if (!dir_.isValid()) return "no temporary folder";
        port_ = free_port();
        if (port_ == 0) return "no free port on 127.0.0.1";
        const std::string data = dir_.path().toStdString();
        if (!run("chown postgres " + data) ||
            !run("runuser -u postgres -- env -C / " + bin_ +
                 "/initdb --no-sync -A trust -U quarvo -D " + data + "/data"))
            return "initdb failed";
        if (!run(pg_ctl() + " -w -t 60 -l " + data + "/log -o \"-k " + data +
                 " -c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
                 " -c fsync=off\" start"))
            return "the server did not start";
        started_ = true;
        return {};
    }

    // The server's own database, with connections that give up after `stall_ms` unanswered.
    DatabaseLocation location(int stall_ms) const {
        DatabaseLocation location =
            database_location(dir_.path(),
                              QString::fromStdString("postgresql://quarvo@127.0.0.1:" +
                                                     std::to_string(port_) + "/postgres"))
                .value();
        location.stall_timeout_ms = stall_ms;
        return location;
    }

    // The postmaster first, so that it starts no process meanwhile, then each of its processes.
    void stop() {
        const pid_t postmaster = postmaster_pid();
        if (postmaster <= 0 || ::kill(postmaster, SIGSTOP) != 0) return;
        stopped_ = {postmaster};
        for (pid_t child : children_of(postmaster))
            if (::kill(child, SIGSTOP) == 0) stopped_.push_back(child);
    }

    void resume() {
        for (auto it = stopped_.rbegin(); it != stopped_.rend(); ++it) ::kill(*it, SIGCONT);
        stopped_.clear();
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

    // A port the kernel has just handed out and taken back.
    static int free_port() {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        if (probe < 0) return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        int port = 0;
        if (::bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        ::close(probe);
        return port;
    }

    pid_t postmaster_pid() const {
        std::ifstream file(dir_.path().toStdString() + "/data/postmaster.pid");
        pid_t pid = 0;
        file >> pid;
        return pid;
    }

    // From /proc/PID/stat, whose fourth field, after the parenthesised name, is the parent.
    static std::vector<pid_t> children_of(pid_t parent) {
        std::vector<pid_t> children;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const std::size_t end = line.rfind(')');
            if (end == std::string::npos) continue;
            std::istringstream rest(line.substr(end + 1));
            std::string state;
            pid_t ppid = 0;
            rest >> state >> ppid;
            if (ppid == parent) children.push_back(static_cast<pid_t>(std::stol(name)));
        }
        return children;
    }

    std::string pg_ctl() const {
        return "runuser -u postgres -- env -C / " + bin_ + "/pg_ctl -D " +
               dir_.path().toStdString() + "/data";
    }

    QTemporaryDir dir_;
    std::string bin_;
    int port_ = 0;
    bool started_ = false;
    std::vector<pid_t> stopped_;
};

}  // namespace quarvo::testing_support
