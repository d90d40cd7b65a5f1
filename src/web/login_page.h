#pragma once

// The login form: a POST of "name" and "password" to /login, and where to go after it.

#include <QByteArray>
#include <QString>

#include <string>

namespace quarvo::web {

// `next`: a path of ours to go to after the login; `message`: why the last attempt failed.
QByteArray login_page(const QString& next, const std::string& message);

// `next` when it is a path of this server ("/surveys/..."), "/" otherwise: a login never sends
// the browser elsewhere.
QByteArray local_path(const QString& next);

}  // namespace quarvo::web
