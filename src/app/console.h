#pragma once

// What the headless commands print, as UTF-8 lines: Latin-1 texts of the core, and texts from
// outside the survey (a file name as the user wrote it, a character beyond Latin-1). Control
// characters, which a terminal would obey, are shown as \xHH instead.

#include <QString>

#include <cstdio>
#include <string>
#include <string_view>

#include "dump/latin1.h"

namespace quarvo {

inline void print_utf8(std::FILE* stream, std::string_view utf8) {
    const std::string text = utf8_for_terminal(utf8) + "\n";
    std::fwrite(text.data(), 1, text.size(), stream);
}

inline void print(std::FILE* stream, const std::string& latin1) {
    const std::string text = latin1_for_terminal(latin1) + "\n";
    std::fwrite(text.data(), 1, text.size(), stream);
}

inline void print(std::FILE* stream, const QString& message) {
    print_utf8(stream, message.toStdString());
}

}  // namespace quarvo
