#pragma once

// A response as the bytes sent on the connection: the status line, the headers that every
// response carries (the content security policy, nosniff, the referrer policy, no caching of
// what only an account may read), the response's own, and the body (none for HEAD).

#include <QByteArray>

#include <utility>
#include <vector>

#include "web/web_response.h"

namespace quarvo::web {

// The headers of every response, in order.
const std::vector<std::pair<QByteArray, QByteArray>>& security_headers();

struct Writing {
    bool head = false;   // a HEAD request: the headers alone, Content-Length as for GET
    bool close = false;  // the connection ends after it
};

QByteArray response_bytes(const WebResponse& response, Writing writing);

}  // namespace quarvo::web
