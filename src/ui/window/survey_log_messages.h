#pragma once

// The operator's words for the saved survey file: its path as the system writes paths, and why it
// could not be read back or written.

#include <filesystem>
#include <string>

#include "dump/survey_log.h"

namespace quarvo {

// The path with the system's separators, Latin-1.
std::string shown_path(const std::filesystem::path& path);

// A reload that read nothing: the window stays as it was.
std::string reload_failure_message(const std::filesystem::path& path, const FileFailure& failure);

// A save that failed: the capture is still in memory.
std::string save_failure_message(const std::filesystem::path& path, const FileFailure& failure);

}  // namespace quarvo
