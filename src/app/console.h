#pragma once

// What the headless commands print: Latin-1 texts of the core, written out as UTF-8 lines.

#include <QString>

#include <cstdio>
#include <string>

#include "dump/latin1.h"

namespace quarvo {

inline void print(std::FILE* stream, const std::string& latin1) {
    const std::string text = latin1_to_utf8(latin1) + "\n";
    std::fwrite(text.data(), 1, text.size(), stream);
}

// A message that holds text from outside the survey, such as a character Latin-1 cannot hold.
inline void print(std::FILE* stream, const QString& message) {
    const QByteArray text = (message + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stream);
}

}  // namespace quarvo
