#pragma once

// What the line has brought since the port was opened for a download: how many characters, when
// the first and the latest came, and all of it in the operator's words.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace quarvo {

class ReceiveProgress {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    void clear() { *this = ReceiveProgress(); }
    // `count` characters read at `at`; a read that found nothing changes nothing.
    void add(std::size_t count, TimePoint at);

    std::size_t characters() const { return characters_; }
    const std::optional<TimePoint>& last() const { return last_; }
    // Characters came, and none for at least `pause` up to `now`.
    bool quiet_for(std::chrono::steady_clock::duration pause, TimePoint now) const {
        return last_ && now - *last_ >= pause;
    }

    // "12,345 characters in 0:13, 950 characters a second": the time from the first character to
    // the latest, and the rate once a whole second has passed. Empty before the first character.
    std::string text() const;

  private:
    std::size_t characters_ = 0;
    std::optional<TimePoint> first_;
    std::optional<TimePoint> last_;
};

}  // namespace quarvo
