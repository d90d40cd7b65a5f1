#pragma once

// What the web view answers: a status, a content type and a body, and the headers of its own
// (a download's file name, a cookie, where a redirect goes). The headers every response carries
// are added where it is written (http_writing.h).

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace quarvo::web {

struct WebResponse {
    int status = 200;
    QByteArray content_type;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    WebResponse& with(QByteArray name, QByteArray value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

WebResponse html_response(QByteArray page, int status = 200);
// A short page in plain words, for a refusal or a failure.
WebResponse text_response(int status, const QString& words);
// See Other: the browser asks for `location` (a path of ours) with GET.
WebResponse redirect(const QByteArray& location);
// A file the browser saves under `file_name`, as the table of document kinds names it.
WebResponse download(QByteArray bytes, const QByteArray& content_type, const QString& file_name);

}  // namespace quarvo::web
