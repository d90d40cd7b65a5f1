#pragma once

// A request as the web view reads it, taken from Qt's before it is answered, so that work off
// the event loop holds nothing of the connection's.

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <map>
#include <string>

namespace quarvo::web {

enum class Method { Get, Head, Post, Other };

struct WebRequest {
    Method method = Method::Get;
    // The path as sent, its percent escapes still in it: a segment is decoded on its own, so
    // that an escaped "/" inside a batch number stays part of it.
    QByteArray path;
    // The query's fields, decoded (form_fields.h); a field given twice keeps its first value.
    std::map<QString, QString> query;
    QByteArray cookie;  // the Cookie header
    QByteArray content_type;
    QByteArray body;
    QHostAddress peer;

    QString field(const QString& name) const {
        const auto found = query.find(name);
        return found == query.end() ? QString() : found->second;
    }
};

}  // namespace quarvo::web
