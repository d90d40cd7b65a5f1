#pragma once

// A PostgreSQL server of its own, reached over a link that a test can cut: the server runs in a
// network namespace behind a veth pair, and setting the far end down leaves every packet of a
// connection unanswered, as a server that has stopped answering or a network that has gone does.
// Needs root (network namespaces), iproute2 and PostgreSQL's server programs.

#include <unistd.h>
#include <fstream>
#include <string>

#include "tests/database/throwaway_server.h"

namespace quarvo::testing_support {

class CuttableServer : public ThrowawayServer {
  public:
    CuttableServer() {
        const unsigned pid = static_cast<unsigned>(::getpid());
        namespace_ = "quarvo-cut-" + std::to_string(pid);
        near_ = "qc" + std::to_string(pid) + "a";
        far_ = "qc" + std::to_string(pid) + "b";
        // A /30 of its own for each test process: 22 bits of the process id.
        const std::string net = "10." + std::to_string((pid >> 14) & 0xff) + "." +
                                std::to_string((pid >> 6) & 0xff) + ".";
        const unsigned base = (pid & 0x3f) * 4;
        near_address_ = net + std::to_string(base + 1);
        far_address_ = net + std::to_string(base + 2);
    }
    CuttableServer(const CuttableServer&) = delete;
    CuttableServer& operator=(const CuttableServer&) = delete;
    ~CuttableServer() {
        // With the link up the server's connections close at once, and the namespace with them.
        if (cut_) restore();
        if (running()) stop_immediately();
        if (!made_namespace_) return;
        run("ip netns delete " + namespace_);
        // The kernel takes the pair away a moment later; the next server of this process reuses
        // its names.
        for (int i = 0; i < 100 && run("ip link show " + near_); ++i) ::usleep(50000);
    }

    // Starts the server; why it cannot run here when it cannot, empty when it runs.
    std::string start() {
        if (::geteuid() != 0) return "needs root for a network namespace";
        if (auto why = make_folder(); !why.empty()) return why;
        if (!run("ip netns add " + namespace_)) return "cannot make a network namespace";
        made_namespace_ = true;
        const std::string in = "ip -n " + namespace_ + " ";
        if (!run("ip link add " + near_ + " type veth peer name " + far_ + " netns " +
                 namespace_) ||
            !run("ip addr add " + near_address_ + "/30 dev " + near_) ||
            !run("ip link set " + near_ + " up") ||
            !run(in + "addr add " + far_address_ + "/30 dev " + far_) ||
            !run(in + "link set " + far_ + " up") || !run(in + "link set lo up"))
            return "cannot link the network namespace";
        if (!initdb()) return "initdb failed";
        std::ofstream(data() + "/pg_hba.conf", std::ios::app)
            << "host all all " << near_address_ << "/32 trust\n";
        listen_on(far_address_, 5432);
        launch_in("ip netns exec " + namespace_ + " ");
        if (!start_again()) return "the server did not start";
        return {};
    }

    void cut() {
        run("ip -n " + namespace_ + " link set " + far_ + " down");
        cut_ = true;
    }
    // The neighbour entries that failed while the link was cut would refuse the next connection
    // for a while ("No route to host").
    void restore() {
        run("ip -n " + namespace_ + " link set " + far_ + " up");
        run("ip neigh flush dev " + near_);
        run("ip -n " + namespace_ + " neigh flush dev " + far_);
        cut_ = false;
    }

  private:
    std::string namespace_, near_, far_, near_address_, far_address_;
    bool made_namespace_ = false;
    bool cut_ = false;
};

}  // namespace quarvo::testing_support
