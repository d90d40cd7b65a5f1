/*
 * Keeps login accounts in a text file with one "name:hash" line each, and checks passwords against
 * the hashes. Accounts::read loads the file into a map once, and check works on that map alone, so
 * an account stored later counts only after another read. store_account rewrites the whole file
 * with one line replaced or added. sodium_ready has to succeed before the hashing is used.
 */
#include "web/accounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace quarvo::web {
namespace {

// ASCII only, written out because QChar's own letter test accepts other alphabets. The colon must
// stay excluded, as it ends the name in a line of the file.
bool name_character(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           c == QLatin1Char('-') || c == QLatin1Char('_');
}

// The result is text that carries its own salt and cost settings, so checking needs nothing else
// stored. Hashing fails when the memory it needs cannot be had.
std::optional<std::string> hash_of(const QByteArray& password) {
    std::vector<char> out(crypto_pwhash_STRBYTES);
    if (crypto_pwhash_str(
            out.data(), password.constData(), static_cast<unsigned long long>(password.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return std::string(out.data());
}

Result<std::vector<QByteArray>, QString> lines_of(const QString& path) {
    QFile file(path);
    // A missing file counts as empty, which lets store_account create the first one;
    // Accounts::read tests for the file itself beforehand.
    if (!file.exists()) return std::vector<QByteArray>{};
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The accounts file %1 cannot be read: %2.")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    std::vector<QByteArray> lines;
    // Trimming also removes the carriage return of a file with Windows line ends, which would
    // otherwise become part of the hash.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) lines.push_back(line.trimmed());
    return lines;
}

}  // namespace

bool sodium_ready() {
    // sodium_init gives 0 the first time, 1 if it was already done and -1 on failure, so repeated
    // calls are fine.
    return sodium_init() >= 0;
}

// A result that tests true means the name is accepted, in spite of the function's name; the error
// carries the text for the operator.
Result<Done, QString> account_name_refusal(const QString& name) {
    const bool fits = !name.isEmpty() && name.size() <= 64 &&
                      std::all_of(name.begin(), name.end(), name_character);
    if (fits) return Done{};
    return fail(QStringLiteral("The account name \"%1\" cannot be used: a name is 1 to 64 letters, "
                               "digits, \".\", \"-\" and \"_\".")
                    .arg(name));
}

Result<Accounts, QString> Accounts::read(const QString& path) {
    if (!QFileInfo::exists(path))
        return fail(QStringLiteral("The accounts file %1 does not exist. Add an account with "
                                   "quarvo serve --add-account NAME --accounts %1.")
                        .arg(QDir::toNativeSeparators(path)));
    auto lines = lines_of(path);
    if (!lines) return fail(lines.error());
    Accounts accounts;
    // A hash of a password nobody has, checked for a name without an account.
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    // The size is passed along because random bytes may contain a zero, which would end a plain C
    // string.
    auto stand_in = hash_of(QByteArray(reinterpret_cast<const char*>(random), sizeof random));
    if (!stand_in) return fail(QStringLiteral("The accounts cannot be read: out of memory."));
    accounts.stand_in_ = std::move(*stand_in);
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const QByteArray& line = (*lines)[i];
        const qsizetype colon = line.indexOf(':');
        const QString name = QString::fromUtf8(line.left(colon));
        // Position -1 means no colon and 0 an empty name. In "anna:$argon2..." the colon is at 4,
        // so the name is the first four characters and the hash starts at 5. One bad line rejects
        // the whole file.
        if (colon <= 0 || !account_name_refusal(name) || !line.mid(colon + 1).startsWith("$argon2"))
            return fail(QStringLiteral("Line %1 of the accounts file %2 is no account.")
                            .arg(i + 1)
                            .arg(QDir::toNativeSeparators(path)));
        // If a name occurs twice, the later line wins.
        accounts.hashes_[name.toStdString()] = line.mid(colon + 1).toStdString();
    }
    return accounts;
}

bool Accounts::check(const QString& name, const QString& password) const {
    const QByteArray typed = password.toUtf8();
    const auto found = hashes_.find(name.toStdString());
    const std::string& hash = found != hashes_.end() ? found->second : stand_in_;
    const bool matches =
        crypto_pwhash_str_verify(hash.c_str(), typed.constData(),
                                 static_cast<unsigned long long>(typed.size())) == 0;
    return matches && found != hashes_.end();
}

Result<Done, QString> store_account(const QString& path, const QString& name,
                                    const QString& password) {
    // The name, the old lines and the new hash are all settled before anything is written, so a
    // failure in these steps leaves the file as it was.
    if (auto refused = account_name_refusal(name); !refused) return refused;
    auto lines = lines_of(path);
    if (!lines) return fail(lines.error());
    const auto hash = hash_of(password.toUtf8());
    if (!hash) return fail(QStringLiteral("The password could not be hashed: out of memory."));
    QByteArray out;
    // The colon belongs to the prefix: storing "ann" must not drop the line of "anna". A replaced
    // account moves to the end of the file.
    const QByteArray prefix = name.toUtf8() + ':';
    for (const QByteArray& line : *lines)
        if (!line.startsWith(prefix)) out += line + '\n';
    out += prefix + QByteArray::fromStdString(*hash) + '\n';
    // A new file is made readable by its owner alone, then by its group, the server's.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place of the old one only in commit, so
    // a failed write keeps the old accounts.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return fail(QStringLiteral("The accounts file %1 cannot be written: %2.")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    // Set after commit, when the path names the new file.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    return Done{};
}

}  // namespace quarvo::web
