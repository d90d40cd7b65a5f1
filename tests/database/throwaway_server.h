#pragma once

// A PostgreSQL server of one test's own on 127.0.0.1, which the test may shut down the hard way
// (pg_ctl -m immediate stop, as a crash or a power cut of the server does) and start again,
// without touching the server the other tests share. It may be set up as an office's server is:
// settings of its own (encryption), rules of access of its own (pg_hba.conf), a streaming standby
// of another. Run as the postgres user when the test runs as root, which the server refuses to
// be. The servers that a test stops or cuts off (stoppable_server.h, cuttable_server.h) are this
// one with their fault added.

#include <QString>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/database_location.h"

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
        if (auto why = make_folder(); !why.empty()) return why;
        if (!initdb()) return "initdb failed";
        if (!start_again()) return "the server did not start";
        return {};
    }

    // Starts the server as a streaming standby of `primary` (pg_basebackup -R), which must let
    // replication connections from 127.0.0.1 in; the primary's checkpoint is asked for at once.
    std::string start_standby_of(const ThrowawayServer& primary) {
        if (auto why = make_folder(); !why.empty()) return why;
        if (!run(as_ + bin_ + "/pg_basebackup -h 127.0.0.1 -p " + std::to_string(primary.port_) +
                 " -U quarvo -D " + data() + " -R -X stream -c fast"))
            return "pg_basebackup failed";
        if (!start_again()) return "the standby did not start";
        return {};
    }

    bool start_again() {
        running_ = run(launcher_ + pg_ctl() + " -w -t 60 -l " + folder() + "/log -o \"" +
                       server_options() + "\" start");
        return running_;
    }

    // Every session ends at once, without a word to its client beyond the server's notice.
    bool stop_immediately() {
        running_ = !run(pg_ctl() + " -m immediate stop");
        return !running_;
    }

    // With the options of the last start.
    bool restart() { return run(launcher_ + pg_ctl() + " -w -t 60 -m fast restart"); }
    // A standby becomes a primary that takes writes.
    bool promote() { return run(pg_ctl() + " -w -t 60 promote"); }

    // Lines added to postgresql.conf, taken at the next start.
    void configure(const std::string& lines) const {
        std::ofstream(data() + "/postgresql.conf", std::ios::app) << lines << "\n";
    }
    // The rules of access, in place of initdb's.
    void allow_only(const std::string& rules) const {
        std::ofstream(data() + "/pg_hba.conf", std::ios::trunc) << rules << "\n";
    }
    // A file in the server's folder that the server's account owns and alone may read, as the
    // server wants its key.
    bool own(const std::string& file) const {
        if (as_.empty()) return run("chmod 600 " + file);
        return run("chown postgres " + file) && run("chmod 600 " + file);
    }

    // psql's output of `sql` run in `database` as the superuser, over the socket; with `status`,
    // psql's exit status.
    std::string psql(const std::string& database, const std::string& sql,
                     int* status = nullptr) const {
        const std::string script = folder() + "/statement.sql";
        std::ofstream(script, std::ios::trunc) << sql << "\n";
        return psql_file(database, script, "", status);
    }
    std::string psql_file(const std::string& database, const std::string& file,
                          const std::string& variables, int* status = nullptr,
                          const std::string& account = "quarvo") const {
        return output("psql -X -q -t -A -v ON_ERROR_STOP=1 " + variables + " -h " + folder() +
                          " -p " + std::to_string(port_) + " -U " + account + " -d " + database +
                          " -f " + file,
                      status);
    }
    // The same as `account`, which logs in without a password.
    std::string psql_as(const std::string& account, const std::string& database,
                        const std::string& sql, int* status = nullptr) const {
        const std::string script = folder() + "/statement-" + account + ".sql";
        std::ofstream(script, std::ios::trunc) << sql << "\n";
        return psql_file(database, script, "", status, account);
    }

    // The server's own database.
    QString url() const {
        return QStringLiteral("postgresql://quarvo@%1:%2/postgres")
            .arg(QString::fromStdString(host_))
            .arg(port_);
    }
    // The server's own database, with connections that give up after `stall_ms` unanswered.
    DatabaseLocation location(int stall_ms) const {
        DatabaseLocation location = database_location(dir_.path(), url()).value();
        location.stall_timeout_ms = stall_ms;
        return location;
    }
    int port() const { return port_; }
    // The server's folder, which holds its socket; the test's own files may go in it too.
    std::string folder() const { return dir_.path().toStdString(); }

  protected:
    // The programs, the folder handed to the server's account and a free port; why not, if not.
    std::string make_folder() {
        bin_ = server_programs();
        if (bin_.empty()) return "PostgreSQL's server programs are not installed";
        if (!dir_.isValid()) return "no temporary folder";
        port_ = free_port();
        if (port_ == 0) return "no free port on 127.0.0.1";
        if (::geteuid() == 0) {
            if (!run("chown postgres " + folder())) return "cannot hand the folder to postgres";
            as_ = "runuser -u postgres -- env -C / ";
        }
        return {};
    }

    bool initdb() const {
        return run(as_ + bin_ + "/initdb --no-sync -A trust -U quarvo -D " + data());
    }

    // Where the server listens from its next start on, and what its start runs in (a network
    // namespace: "ip netns exec NAME ").
    void listen_on(const std::string& host, int port) {
        host_ = host;
        port_ = port;
    }
    void launch_in(const std::string& launcher) { launcher_ = launcher; }

    bool running() const { return running_; }
    std::string data() const { return folder() + "/data"; }

    static bool run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    static std::string output(const std::string& command, int* status) {
        std::string text;
        FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
        if (pipe == nullptr) return text;
        std::array<char, 4096> buffer{};
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            text.append(buffer.data(), n);
        const int ended = ::pclose(pipe);
        if (status != nullptr) *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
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

    std::string pg_ctl() const { return as_ + bin_ + "/pg_ctl -D " + data(); }

  private:
    std::string server_options() const {
        return "-k " + folder() + " -c listen_addresses=" + host_ + " -p " + std::to_string(port_) +
               " -c fsync=off";
    }

    QTemporaryDir dir_;
    std::string bin_, as_, launcher_;
    std::string host_ = "127.0.0.1";
    int port_ = 0;
    bool running_ = false;
};

}  // namespace quarvo::testing_support
