#pragma once

// The survey's texts are Latin-1 bytes, one byte a character; Qt holds them as Latin-1 QStrings
// wherever a widget, a painter or the database needs one, so that every byte comes back unchanged.

#include <QString>

#include <string>
#include <string_view>

namespace quarvo {

inline QString from_latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string to_latin1(const QString& text) {
    return text.toLatin1().toStdString();
}

}  // namespace quarvo
