#pragma once

// Bounds every wait of a PostgreSQL connection on its server by the stall time. A server whose
// processes are stopped, or whose disk hangs, keeps its connections open, and its kernel goes on
// acknowledging every packet, so neither keepalives nor the TCP user timeout end such a wait, and
// libpq waits without a limit. Each call that waits on the server holds a Waiting; one held past
// the stall time has the watch shut the connection's socket down, so that libpq's wait returns
// and the call fails as a lost connection. Time between calls (a question on a terminal, a report
// being computed) is never counted.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace quarvo {

class StallWatch {
  public:
    using Clock = std::chrono::steady_clock;

    // Watches the connection behind `socket` on a thread of its own; none when the socket cannot
    // be watched. The watch keeps a descriptor of its own for the socket, so that it never shuts
    // down another file that took the number after libpq closed its descriptor.
    static std::unique_ptr<StallWatch> start(int socket, std::chrono::milliseconds limit);
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // A call waiting on the server, from its construction to its end, on the one thread that
    // uses the connection at a time. Waits may nest; the outermost counts.
    class [[nodiscard]] Waiting {
      public:
        explicit Waiting(StallWatch* watch);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

      private:
        StallWatch* watch_;
    };

    // True once the watch has shut the connection down.
    bool stalled() const { return stalled_.load(); }
    std::chrono::milliseconds limit() const { return std::chrono::milliseconds(limit_ms_.load()); }
    // Applies to the wait going on as well as to the ones after it.
    void set_limit(std::chrono::milliseconds limit);

  private:
    StallWatch(int socket, std::chrono::milliseconds limit);
    void watch();

    const int socket_;
    int depth_ = 0;  // the calling thread's own
    // Odd while a call waits; counted up as each outermost wait begins and ends, so that the
    // watch tells one wait from the next without a lock or a read of the clock by the caller.
    std::atomic<std::uint64_t> waits_{0};
    std::atomic<std::int64_t> limit_ms_;
    std::atomic<bool> stalled_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quarvo
