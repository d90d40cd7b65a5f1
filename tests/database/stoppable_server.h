#pragma once

// A PostgreSQL server of its own on 127.0.0.1 that a test can stop (SIGSTOP to the postmaster and
// every process of it) and continue: the kernel goes on answering the connections' packets, so
// the server looks alive to keepalives and the TCP user timeout while it answers nothing, as a
// server does whose machine is overloaded or whose disk hangs. Needs PostgreSQL's server programs.

#include <sys/types.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/database/throwaway_server.h"

namespace quarvo::testing_support {

class StoppableServer : public ThrowawayServer {
  public:
    StoppableServer() = default;
    StoppableServer(const StoppableServer&) = delete;
    StoppableServer& operator=(const StoppableServer&) = delete;
    // A stopped server would not hear the shutdown.
    ~StoppableServer() { resume(); }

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
    pid_t postmaster_pid() const {
        std::ifstream file(data() + "/postmaster.pid");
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

    std::vector<pid_t> stopped_;
};

}  // namespace quarvo::testing_support
