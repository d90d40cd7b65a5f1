#pragma once

// Repeated failed logins from one address slowed down: after a few, each next attempt from it
// must wait, twice as long after each further failure, up to a quarter of an hour; a login that
// succeeds forgets the address. The addresses kept are bounded, the oldest let go first. Safe to
// use from several threads.

#include <QDateTime>
#include <QHostAddress>

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>

namespace quarvo::web {

class LoginThrottle {
  public:
    // The failures let through before the waits begin.
    static constexpr int free_failures = 3;
    static constexpr std::chrono::seconds longest_wait{15 * 60};
    static constexpr std::size_t addresses_at_most = 10000;

    // How long `address` must still wait before its next attempt; 0 when it may try now.
    std::chrono::seconds wait(const QHostAddress& address, const QDateTime& now) const;
    void failed(const QHostAddress& address, const QDateTime& now);
    void succeeded(const QHostAddress& address);

  private:
    struct Failures {
        int count = 0;
        QDateTime last;
        QDateTime next_allowed;
    };
    mutable std::mutex mutex_;
    std::map<QString, Failures> failures_;  // by the address as text
};

}  // namespace quarvo::web
