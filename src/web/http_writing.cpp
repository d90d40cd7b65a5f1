/*
 * Puts a response together in the order HTTP/1.1 asks for: status line, headers, a blank line,
 * body. The fixed security headers come first, then the content type and the response's own
 * headers, and last those that depend on the body and the connection.
 */
#include "web/http_writing.h"

namespace quarvo::web {
namespace {

// A status missing here still gets a valid status line, with "Unknown" as its reason; add new ones
// to the list.
QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 303:
            return "See Other";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Unknown";
    }
}

}  // namespace

// Built on the first call and shared from then on, so the reference stays valid.
const std::vector<std::pair<QByteArray, QByteArray>>& security_headers() {
    // No script at all, styles and images from this server alone (the charts are inline data),
    // forms posting only here, never in a frame.
    static const std::vector<std::pair<QByteArray, QByteArray>> headers{
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'self'; img-src 'self' data:; form-action 'self'; "
         "base-uri 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Cache-Control", "no-store"},
    };
    return headers;
}

QByteArray response_bytes(const WebResponse& response, Writing writing) {
    QByteArray out;
    // Room for the body and about 1 KB of headers; longer ones only cost another allocation.
    out.reserve(response.body.size() + 1024);
    out +=
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    for (const auto& [name, value] : security_headers()) out += name + ": " + value + "\r\n";
    if (!response.content_type.isEmpty()) out += "Content-Type: " + response.content_type + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    // Counted from the whole body even when `writing.head` leaves it out below.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (writing.close) out += "Connection: close\r\n";
    // The blank line ends the headers and is needed without a body too.
    out += "\r\n";
    if (!writing.head) out += response.body;
    return out;
}

}  // namespace quarvo::web
