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

// The first character of `text` that Latin-1 cannot hold, whole (a character beyond the 16-bit
// range stays a pair); empty when every character fits. to_latin1 would turn it into "?".
inline QString first_outside_latin1(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() <= 0xFF) continue;
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
        return text.mid(i, pair ? 2 : 1);
    }
    return {};
}

}  // namespace quarvo
