#pragma once

// The application's name: the title of every window and message box, and what --version names.

#include <string_view>

namespace quarvo {

inline constexpr std::string_view application_name = "quarvo";

}  // namespace quarvo
