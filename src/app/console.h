#pragma once

// What the headless commands print: Latin-1 texts of the core and Qt's own texts, written out as
// UTF-8 lines.

#include <QString>

#include <cstdio>
#include <string>

#include "dump/latin1.h"

namespace quarvo {

inline void print(std::FILE* stream, const std::string& latin1) {
    const std::string text = latin1_to_utf8(latin1) + "\n";
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Texts that may hold any character, such as a file name as the operator typed it.
inline void print_text(std::FILE* stream, const QString& text) {
    const QByteArray utf8 = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<std::size_t>(utf8.size()), stream);
}

}  // namespace quarvo
