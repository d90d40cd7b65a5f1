/*
 * Reads URL-encoded fields and writes them back into links. Fields are split at "&" and "=" before
 * they are decoded, so an escaped separator stays part of its value.
 */
#include "web/form_fields.h"

#include <QList>

#include "text/latin1_text.h"

namespace quarvo::web {
namespace {

// "+" is replaced before the escapes are decoded, so that an escaped plus survives: "a+b%2Bc"
// becomes "a b+c".
QString decoded(QByteArray part, bool plus_is_space) {
    if (plus_is_space) part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

}  // namespace

std::map<QString, QString> form_fields(const QByteArray& encoded) {
    std::map<QString, QString> fields;
    for (const QByteArray& pair : encoded.split('&')) {
        if (pair.isEmpty()) continue;
        // Only the first "=" separates: "a=b=c" is the field a with the value "b=c".
        const qsizetype equals = pair.indexOf('=');
        const QString name = decoded(equals < 0 ? pair : pair.left(equals), true);
        const QString value = equals < 0 ? QString() : decoded(pair.mid(equals + 1), true);
        fields.emplace(name, value);
    }
    return fields;
}

QString path_segment(const QByteArray& encoded) {
    return decoded(encoded, false);
}

QByteArray link_escaped(const QString& text) {
    return text.toUtf8().toPercentEncoding();
}

QByteArray link_escaped_latin1(std::string_view latin1) {
    return link_escaped(from_latin1(latin1));
}

QByteArray query_string(const std::vector<std::pair<const char*, QString>>& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (value.isEmpty()) continue;
        out += out.isEmpty() ? '?' : '&';
        // Names are written unescaped, so they must be URL-safe.
        out += name;
        out += '=';
        out += link_escaped(value);
    }
    return out;
}

}  // namespace quarvo::web
