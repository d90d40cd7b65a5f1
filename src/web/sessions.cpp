/*
 * Makes and checks login cookies with libsodium, keeping no record of the sessions handed out. A
 * key is read from its file, or made on first use, and given to Sessions; begin signs name, end
 * time and nonce with it, and holder accepts a cookie only if the same key gives the same MAC. The
 * cookie's layout is thus shared by begin and holder, and a change to one needs the other; a
 * changed key ends the sessions signed before.
 */
#include "web/sessions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <sodium.h>

namespace quarvo::web {
namespace {

// This alphabet has no dot, semicolon or equals sign, so encoded parts can be joined by dots and
// stand in a cookie unquoted.
constexpr auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray cookie_attributes(qint64 max_age) {
    return "; Path=/; Max-Age=" + QByteArray::number(max_age) +
           "; HttpOnly; Secure; SameSite=Strict";
}

// The value of our cookie in a Cookie header: "a=1; quarvo_session=...; b=2".
QByteArray cookie_value(const QByteArray& header) {
    // With the equals sign in the prefix, a cookie whose name merely begins like ours does not
    // match.
    const QByteArray prefix = QByteArray(session_cookie) + '=';
    for (const QByteArray& part : header.split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.startsWith(prefix)) return trimmed.mid(prefix.size());
    }
    return {};
}

Result<SessionKey, QString> made_key(const QString& path) {
    SessionKey key;
    randombytes_buf(key.data(), key.size());
    const QByteArray hex =
        QByteArray(reinterpret_cast<const char*>(key.data()), static_cast<qsizetype>(key.size()))
            .toHex() +
        '\n';
    // QSaveFile puts the file in place only on commit, so a failed write leaves no half-written
    // key behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(hex) != hex.size() || !file.commit())
        return fail(QStringLiteral("The session key %1 cannot be made: %2.")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    return key;
}

}  // namespace

Result<SessionKey, QString> session_key(const QString& path) {
    if (!QFileInfo::exists(path)) return made_key(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The session key %1 cannot be read: %2.")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    // A key file holds 64 hex digits and a line end, 65 bytes, so 200 are ample; a file of another
    // length fails the size check below.
    const QByteArray bytes = QByteArray::fromHex(file.read(200).trimmed());
    SessionKey key;
    if (bytes.size() != static_cast<qsizetype>(key.size()))
        return fail(QStringLiteral("The session key %1 is not one: remove it, and a new one is "
                                   "made (every session then ends).")
                        .arg(QDir::toNativeSeparators(path)));
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

QByteArray Sessions::mac(const QByteArray& signed_part) const {
    QByteArray out(crypto_auth_BYTES, '\0');
    crypto_auth(reinterpret_cast<unsigned char*>(out.data()),
                reinterpret_cast<const unsigned char*>(signed_part.constData()),
                static_cast<unsigned long long>(signed_part.size()), key_.data());
    return out;
}

QByteArray Sessions::begin(const QString& name, const QDateTime& now) const {
    QByteArray nonce(16, '\0');
    randombytes_buf(nonce.data(), static_cast<std::size_t>(nonce.size()));
    // A login at second 1000000 ends at 1028800, eight hours or 28800 seconds later.
    const qint64 ends = now.toSecsSinceEpoch() + session_lifetime.count();
    const QByteArray signed_part = name.toUtf8().toBase64(base64url) + '.' +
                                   QByteArray::number(ends) + '.' + nonce.toBase64(base64url);
    return QByteArray(session_cookie) + '=' + signed_part + '.' +
           mac(signed_part).toBase64(base64url) + cookie_attributes(session_lifetime.count());
}

std::optional<QString> Sessions::holder(const QByteArray& cookie_header,
                                        const QDateTime& now) const {
    const QList<QByteArray> parts = cookie_value(cookie_header).split('.');
    // Name, end, nonce and MAC. Without our cookie the value is empty and splits into one part,
    // which ends here too.
    if (parts.size() != 4) return std::nullopt;
    const QByteArray signed_part = parts[0] + '.' + parts[1] + '.' + parts[2];
    const QByteArray given = QByteArray::fromBase64(parts[3], base64url);
    // crypto_auth_verify reads exactly crypto_auth_BYTES from the pointer, so a shorter MAC must
    // not reach it.
    if (given.size() != crypto_auth_BYTES) return std::nullopt;
    // crypto_auth_verify compares in constant time.
    if (crypto_auth_verify(reinterpret_cast<const unsigned char*>(given.constData()),
                           reinterpret_cast<const unsigned char*>(signed_part.constData()),
                           static_cast<unsigned long long>(signed_part.size()), key_.data()) != 0)
        return std::nullopt;
    // The end time and the name are read only once the MAC has matched. A session is over in the
    // very second it names, as ends equal to now is refused.
    bool number = false;
    const qint64 ends = parts[1].toLongLong(&number);
    if (!number || ends <= now.toSecsSinceEpoch()) return std::nullopt;
    return QString::fromUtf8(QByteArray::fromBase64(parts[0], base64url));
}

// A Max-Age of 0 makes the browser drop the cookie. The name and path must be those of begin, or
// the browser would take it for another cookie.
QByteArray Sessions::end() {
    return QByteArray(session_cookie) + '=' + cookie_attributes(0);
}

}  // namespace quarvo::web
