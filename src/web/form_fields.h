#pragma once

// The fields of a form, as a browser sends them in a query or a POST body
// (application/x-www-form-urlencoded: "+" for a space, percent escapes of UTF-8), and the
// escapes our own links are written with.

#include <QByteArray>
#include <QString>

#include <map>
#include <string_view>
#include <vector>

namespace quarvo::web {

// Each field decoded; a field given twice keeps its first value; a field name or value that is
// not UTF-8 is read with U+FFFD in its place.
std::map<QString, QString> form_fields(const QByteArray& encoded);

// One path segment decoded: percent escapes of UTF-8. "+" stays "+".
QString path_segment(const QByteArray& encoded);

// A text for a link's path segment or query value, every character but letters, digits and
// "-", ".", "_", "~" escaped.
QByteArray link_escaped(const QString& text);
QByteArray link_escaped_latin1(std::string_view latin1);

// "?a=1&b=2" from the pairs given whose value is not empty; "" when none.
QByteArray query_string(const std::vector<std::pair<const char*, QString>>& fields);

}  // namespace quarvo::web
