#include "database/stall_watch.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quarvo {
namespace {

constexpr int looks = 30;

}  // namespace

std::unique_ptr<StallWatch> StallWatch::start(int socket, std::chrono::milliseconds limit) {
#ifdef _WIN32
    // Where Qt's driver brings a libpq of its own, its socket is not ours to know.
    (void)socket;
    (void)limit;
    return nullptr;
#else
    if (socket < 0) return nullptr;
    const int own = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    return std::unique_ptr<StallWatch>(new StallWatch(own, limit));
#endif
}

StallWatch::StallWatch(int socket, std::chrono::milliseconds limit)
    : socket_(socket), limit_ms_(limit.count()), thread_([this] { watch(); }) {}

StallWatch::~StallWatch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
#ifndef _WIN32
    ::close(socket_);
#endif
}

// A store as a wait begins and one as it ends, no lock and no system call, so that even each row
// of a read can be one.
StallWatch::Waiting::Waiting(StallWatch* watch) : watch_(watch) {
    if (watch_ != nullptr && watch_->depth_++ == 0)
        watch_->waits_.store(watch_->waits_.load(std::memory_order_relaxed) + 1,
                             std::memory_order_release);
}

StallWatch::Waiting::~Waiting() {
    if (watch_ != nullptr && --watch_->depth_ == 0)
        watch_->waits_.store(watch_->waits_.load(std::memory_order_relaxed) + 1,
                             std::memory_order_release);
}

void StallWatch::set_limit(std::chrono::milliseconds limit) {
    limit_ms_ = limit.count();
    wake_.notify_one();
}

// A wait is first seen no earlier than it began, and given up once it has been seen for the stall
// time: looking 30 times a stall time (each second of the 30 s), between one and 1.04 stall times
// after it began.
void StallWatch::watch() {
    std::uint64_t seen = 0;
    Clock::time_point seen_since;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, limit() / looks);
        if (stopping_) return;
        const std::uint64_t now_waiting = waits_.load(std::memory_order_acquire);
        const Clock::time_point now = Clock::now();
        if (now_waiting % 2 == 0 || now_waiting != seen) {
            seen = now_waiting;
            seen_since = now;
            continue;
        }
        if (now - seen_since < limit()) continue;
        // Told before the call's wait returns, so that its failure is told as the stall. The
        // wait returns at once, and every later one on the socket fails; a call that ended just
        // now, after so long, leaves the connection to fail at the next.
        stalled_ = true;
#ifndef _WIN32
        ::shutdown(socket_, SHUT_RDWR);
#endif
        return;
    }
}

}  // namespace quarvo
