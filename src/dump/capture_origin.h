#pragma once

// Where a finished capture came from and whether its download ended before the sign had sent
// everything: what is kept with the survey, so that a survey cut short says so wherever it is
// read later.

#include <chrono>
#include <string>
#include <string_view>

namespace quarvo {

enum class EarlyEnd {
    None,
    LineLost,               // the device went away while the sign was sending
    ProcessedWhileSending,  // the operator finished the capture while characters still arrived
};

// "line lost", "processed while the sign was sending"; empty for EarlyEnd::None.
std::string_view early_end_reason(EarlyEnd end);

// The line the window shows while such a capture waits to be stored; empty for EarlyEnd::None.
std::string_view early_end_warning(EarlyEnd end);

struct CaptureOrigin {
    // The device of the port it was downloaded through, or the path of the file it was read from;
    // Latin-1, like every text of a survey.
    std::string source;
    // When it was finished or read, in UTC: "2026-12-25T14:03:07Z".
    std::string received_at;
    EarlyEnd early_end = EarlyEnd::None;

    bool ended_early() const { return early_end != EarlyEnd::None; }
    std::string_view reason() const { return early_end_reason(early_end); }

    friend bool operator==(const CaptureOrigin&, const CaptureOrigin&) = default;
};

// ISO 8601 in UTC to the second, with a "Z".
std::string utc_timestamp(std::chrono::system_clock::time_point at);

}  // namespace quarvo
