/*
 * Writes HTML as UTF-8 bytes into one growing buffer. The calls return the Html itself, so they
 * can be chained, and the larger pieces such as table and element are made of open, text and
 * close. Texts and attribute values pass through escaped, which hands characters to append_escaped
 * one at a time; markup appends its bytes unchanged. No stack of open elements is kept, so callers
 * must close what they open, in reverse order.
 */
#include "web/html.h"

#include <QList>

#include <algorithm>

namespace quarvo::web {
namespace {

// `c` must be below 0x10000, since at most three bytes are written; the QString overload of
// escaped encodes larger ones itself.
void append_escaped(QByteArray& out, char32_t c) {
    switch (c) {
        case '&':
            out += "&amp;";
            return;
        case '<':
            out += "&lt;";
            return;
        case '>':
            out += "&gt;";
            return;
        case '"':
            out += "&quot;";
            return;
        case '\'':
            out += "&#39;";
            return;
        default:
            break;
    }
    // Replaced before the encoding below, so U+FFFD goes out as the three bytes EF BF BD. A
    // carriage return is among the characters replaced.
    if ((c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7F && c < 0xA0)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Six bits go into the last byte and the rest into the first: 0xE9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

QByteArray escaped(std::string_view latin1) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(latin1.size()));
    // Without the cast a byte from 0x80 up would be negative where char is signed, and would widen
    // to a huge char32_t.
    for (const char c : latin1) append_escaped(out, static_cast<unsigned char>(c));
    return out;
}

QByteArray escaped(const QString& text) {
    QByteArray out;
    // UCS-4 joins surrogate pairs into one character, so that U+1F600 arrives whole and leaves as
    // F0 9F 98 80.
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x10000) {
            append_escaped(out, c);
            continue;
        }
        // Beyond the basic plane: four bytes, never markup.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The tag and the attribute names are written as they are and must be our own words; only the
// values are escaped.
Html& Html::open(const char* tag, const Attributes& attributes) {
    out_ += '<';
    out_ += tag;
    for (const auto& [name, value] : attributes) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        out_ += escaped(value);
        out_ += '"';
    }
    out_ += '>';
    return *this;
}

Html& Html::close(const char* tag) {
    out_ += "</";
    out_ += tag;
    out_ += '>';
    return *this;
}

Html& Html::element(const char* tag, std::string_view latin1, const Attributes& attributes) {
    return open(tag, attributes).text(latin1).close(tag);
}

Html& Html::empty(const char* tag, const Attributes& attributes) {
    return open(tag, attributes);
}

Html& Html::text(std::string_view latin1) {
    out_ += escaped(latin1);
    return *this;
}

Html& Html::text(const QString& text) {
    out_ += escaped(text);
    return *this;
}

Html& Html::markup(std::string_view ours) {
    out_.append(ours.data(), static_cast<qsizetype>(ours.size()));
    return *this;
}

Html& Html::table(const char* id, const std::vector<std::string>& headings,
                  const std::vector<std::vector<std::string>>& rows,
                  const std::vector<std::size_t>& left, const std::vector<std::string>& row_keys) {
    // Columns count from 0, for headings and cells alike.
    auto is_left = [&](std::size_t column) {
        return std::find(left.begin(), left.end(), column) != left.end();
    };
    open("div", {{"class", "scroll"}}).open("table", {{"id", id}});
    open("thead").open("tr");
    for (std::size_t c = 0; c < headings.size(); ++c)
        element("th", headings[c], {{"scope", "col"}, {"class", is_left(c) ? "text" : "number"}});
    close("tr").close("thead").open("tbody");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        // `row_keys` may be shorter than `rows` or hold empty keys; such rows get no data-key.
        if (r < row_keys.size() && !row_keys[r].empty())
            open("tr", {{"data-key", row_keys[r]}});
        else
            open("tr");
        // The first cell is the row's header and takes no alignment class, whatever `left` says. A
        // short row is not filled up to the number of headings.
        for (std::size_t c = 0; c < row.size(); ++c)
            element(c == 0 ? "th" : "td", row[c],
                    c == 0 ? Attributes{{"scope", "row"}}
                           : Attributes{{"class", is_left(c) ? "text" : "number"}});
        close("tr");
    }
    return close("tbody").close("table").close("div");
}

Html& Html::labelled(const char* id,
                     const std::vector<std::pair<std::string, std::string>>& lines) {
    open("dl", {{"id", id}});
    for (const auto& [label, value] : lines) element("dt", label).element("dd", value);
    return close("dl");
}

}  // namespace quarvo::web
