#pragma once

// What the headless commands print: Latin-1 texts of the core, written out as UTF-8 lines.

#include <cstdio>
#include <string>

#include "dump/latin1.h"

namespace quarvo {

inline void print(std::FILE* stream, const std::string& latin1) {
    const std::string text = latin1_to_utf8(latin1) + "\n";
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace quarvo
