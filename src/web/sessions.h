#pragma once

// The sessions of the web view: after a login the browser holds a cookie that names the account
// and when the session ends, with a random part and a MAC over all three under a key kept in a
// file. So a session needs no memory of the server's: it survives a restart, and every instance
// that reads the same key file takes it, behind a proxy that sends a browser to any of them.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <chrono>
#include <optional>

#include "base/result.h"

namespace quarvo::web {

inline constexpr const char* session_cookie = "quarvo_session";
inline constexpr std::chrono::seconds session_lifetime{8 * 60 * 60};

using SessionKey = std::array<unsigned char, 32>;

// The key kept at `path`; made there, readable by its owner and group only, when the file does
// not exist yet. Why not, in the operator's words.
Result<SessionKey, QString> session_key(const QString& path);

class Sessions {
  public:
    explicit Sessions(const SessionKey& key) : key_(key) {}

    // The Set-Cookie value of a new session of `name` from `now` on: random, HttpOnly, Secure,
    // SameSite=Strict, ending with the session.
    QByteArray begin(const QString& name, const QDateTime& now) const;
    // The account whose session the request's Cookie header holds, if the session is one of
    // ours and has not ended by `now`.
    std::optional<QString> holder(const QByteArray& cookie_header, const QDateTime& now) const;
    // The Set-Cookie value that ends the browser's session.
    static QByteArray end();

  private:
    QByteArray mac(const QByteArray& signed_part) const;

    SessionKey key_;
};

}  // namespace quarvo::web
