#pragma once

// The one saved copy of a survey dump: the capture's bytes followed by CR LF.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "dump/capture.h"

namespace quarvo {

struct FileFailure {
    std::filesystem::path path;
    std::string reason;  // the system's reason, e.g. "No such file or directory"
    // Refused for its size rather than unreadable: no survey dump is that large.
    bool too_large = false;

    // UTF-8: the file name as the user wrote it, then the reason.
    std::string message() const;
};

// The most a sign can send in a day: 9600 baud, 8N1, is 960 characters a second.
inline constexpr std::uint64_t largest_survey_dump = 960ull * 60 * 60 * 24;  // 82,944,000

// What the saved copy adds after the capture.
inline constexpr std::string_view survey_log_end = "\r\n";
// The largest saved copy: a day's dump and the line end the copy adds, so that a capture of a
// whole day, once saved, can be read back.
inline constexpr std::uint64_t largest_survey_log = largest_survey_dump + survey_log_end.size();

// The whole file, every byte one character, line ends included. A file larger than `limit`
// bytes (or an endless one, such as a device) is refused without being held in memory.
Result<CaptureBuffer, FileFailure> read_survey_log(const std::filesystem::path& path,
                                                   std::uint64_t limit = largest_survey_log);

// Writes the buffer and CR LF to a new file beside `path`, syncs it to the disk, renames it over
// `path` and syncs the folder, so that a save that fails, or a loss of power, leaves the previous
// file or the new one whole. A device or a pipe at `path` is refused, never replaced by the file.
Result<Done, FileFailure> save_survey_log(const std::filesystem::path& path,
                                          std::string_view buffer);

}  // namespace quarvo
