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

// Writes the buffer and CR LF to a new file beside `path`, then renames it over `path`, so a save
// that fails leaves the previous file as it was.
Result<Done, FileFailure> save_survey_log(const std::filesystem::path& path,
                                          std::string_view buffer);

}  // namespace quarvo
