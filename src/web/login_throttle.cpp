#include "web/login_throttle.h"

#include <algorithm>

namespace quarvo::web {

std::chrono::seconds LoginThrottle::wait(const QHostAddress& address, const QDateTime& now) const {
    const std::lock_guard lock(mutex_);
    const auto found = failures_.find(address.toString());
    if (found == failures_.end() || found->second.next_allowed <= now)
        return std::chrono::seconds{0};
    // Rounded up: "wait 0 seconds" is never said.
    return std::chrono::seconds{(now.msecsTo(found->second.next_allowed) + 999) / 1000};
}

void LoginThrottle::failed(const QHostAddress& address, const QDateTime& now) {
    const std::lock_guard lock(mutex_);
    if (failures_.size() >= addresses_at_most && failures_.count(address.toString()) == 0) {
        auto oldest = std::min_element(failures_.begin(), failures_.end(), [](auto& a, auto& b) {
            return a.second.last < b.second.last;
        });
        failures_.erase(oldest);
    }
    Failures& f = failures_[address.toString()];
    // An address quiet for longer than the longest wait starts again.
    if (f.last.isValid() && f.last.secsTo(now) > longest_wait.count()) f = Failures{};
    ++f.count;
    f.last = now;
    // 1 second after the first failure beyond the free ones, then twice as long each time.
    const int beyond = f.count - free_failures;
    const qint64 seconds =
        beyond <= 0 ? 0
                    : std::min<qint64>(qint64{1} << std::min(beyond - 1, 20), longest_wait.count());
    f.next_allowed = now.addSecs(seconds);
}

void LoginThrottle::succeeded(const QHostAddress& address) {
    const std::lock_guard lock(mutex_);
    failures_.erase(address.toString());
}

}  // namespace quarvo::web
