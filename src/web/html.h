#pragma once

// The HTML of a page, written element by element. Every text and attribute value goes through
// the one escaping here: the survey's texts are Latin-1 bytes (a location may hold "<script>"),
// a page is UTF-8, and nothing stored can become markup.

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvo::web {

// Latin-1 bytes as UTF-8 with &, <, >, " and ' escaped; control characters but the line break
// and the tab shown as U+FFFD, which a page cannot carry.
QByteArray escaped(std::string_view latin1);
QByteArray escaped(const QString& text);

using Attribute = std::pair<const char*, std::string>;  // a name and its value, Latin-1
using Attributes = std::vector<Attribute>;

class Html {
  public:
    // <tag name="value" ...>; a value of the attributes is escaped.
    Html& open(const char* tag, const Attributes& attributes = {});
    Html& close(const char* tag);
    // An element that holds only text: <tag ...>text</tag>.
    Html& element(const char* tag, std::string_view latin1, const Attributes& attributes = {});
    // An element without content or end tag: <input ...>.
    Html& empty(const char* tag, const Attributes& attributes = {});
    Html& text(std::string_view latin1);
    Html& text(const char* latin1) { return text(std::string_view(latin1)); }
    Html& text(const std::string& latin1) { return text(std::string_view(latin1)); }
    Html& text(const QString& text);
    // Markup of our own, never a stored text.
    Html& markup(std::string_view ours);

    // A table: the headings, then a row of cells for each; the cells of `left` columns are words,
    // the others numbers, aligned right. A row's key, where given, is its data-key: the name of
    // its figure in the JSON.
    Html& table(const char* id, const std::vector<std::string>& headings,
                const std::vector<std::vector<std::string>>& rows,
                const std::vector<std::size_t>& left = {0},
                const std::vector<std::string>& row_keys = {});
    // Labelled values as a definition list.
    Html& labelled(const char* id, const std::vector<std::pair<std::string, std::string>>& lines);

    const QByteArray& bytes() const { return out_; }
    QByteArray take() { return std::move(out_); }

  private:
    QByteArray out_;
};

}  // namespace quarvo::web
