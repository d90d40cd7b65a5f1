#pragma once

// The one saved copy of a survey dump: the capture's bytes followed by CR LF.

#include <filesystem>
#include <string>
#include <string_view>

#include "capture.h"
#include "result.h"

namespace quarvo {

struct FileFailure {
    std::filesystem::path path;
    std::string reason;  // the system's reason, e.g. "No such file or directory"

    std::string message() const;
};

// The whole file, every byte one character, line ends included.
Result<CaptureBuffer, FileFailure> read_survey_log(const std::filesystem::path& path);

// Writes the buffer and CR LF to a new file beside `path`, syncs it to the disk, renames it over
// `path` and syncs the folder, so that a save that fails, or a loss of power, leaves the previous
// file or the new one whole.
Result<Done, FileFailure> save_survey_log(const std::filesystem::path& path,
                                          std::string_view buffer);

}  // namespace quarvo
