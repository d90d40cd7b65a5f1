#pragma once

// The accounts of the web view, kept in a file of their own: a line for each, its name, a colon
// and its password's Argon2id hash as libsodium writes it (salt and costs in it), so that the
// file holds no password. A login is checked against the hash in constant time, and a name
// without an account costs as long as one with, so that neither the time nor the answer tells
// which names exist.

#include <QString>

#include <map>
#include <string>

#include "base/result.h"

namespace quarvo::web {

// A name may be letters, digits, ".", "-" and "_", 1 to 64 of them; why not, in the operator's
// words, otherwise.
Result<Done, QString> account_name_refusal(const QString& name);

class Accounts {
  public:
    // The accounts of `path`, or why the file cannot be read (a line that is no account named).
    static Result<Accounts, QString> read(const QString& path);

    // Whether the password is that of the account `name`.
    bool check(const QString& name, const QString& password) const;
    bool has(const QString& name) const { return hashes_.count(name.toStdString()) > 0; }
    bool empty() const { return hashes_.empty(); }
    std::size_t size() const { return hashes_.size(); }

  private:
    std::map<std::string, std::string> hashes_;  // name -> hash
    std::string stand_in_;
};

// The account `name` added to the file at `path` (made when missing, readable by its owner and
// group only), or its password changed; the file replaced only once whole.
Result<Done, QString> store_account(const QString& path, const QString& name,
                                    const QString& password);

// libsodium made ready for use; false when it cannot be.
bool sodium_ready();

}  // namespace quarvo::web
