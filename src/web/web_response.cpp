#include "web/web_response.h"

namespace quarvo::web {

WebResponse html_response(QByteArray page, int status) {
    return WebResponse{status, "text/html; charset=utf-8", std::move(page), {}};
}

WebResponse text_response(int status, const QString& words) {
    return WebResponse{status, "text/plain; charset=utf-8", words.toUtf8() + '\n', {}};
}

WebResponse redirect(const QByteArray& location) {
    return WebResponse{303, "text/plain; charset=utf-8", {}, {}}.with("Location", location);
}

WebResponse download(QByteArray bytes, const QByteArray& content_type, const QString& file_name) {
    // The names the table of document kinds gives are letters, digits, "-", "_" and ".": quoted
    // as they are, with the UTF-8 form beside for any browser that prefers it.
    const QByteArray name = file_name.toUtf8();
    WebResponse response{200, content_type, std::move(bytes), {}};
    return response.with(
        "Content-Disposition",
        "attachment; filename=\"" + name + "\"; filename*=UTF-8''" + name.toPercentEncoding());
}

}  // namespace quarvo::web
