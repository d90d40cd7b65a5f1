#pragma once

// The digest of a raw dump: SHA-256 of the finished capture's bytes, kept beside the dump so
// that a download stored once is known again when it comes to be stored under another batch.

#include <QCryptographicHash>

#include <string>
#include <string_view>

namespace quarvo {

// A digest worked out a piece at a time, as a stored dump is read back.
class DumpDigest {
  public:
    DumpDigest() : hash_(QCryptographicHash::Sha256) {}
    void add(std::string_view piece);
    // The 64 hexadecimal digits, in lower case.
    std::string hex() const;

  private:
    QCryptographicHash hash_;
};

std::string dump_digest(std::string_view dump);

}  // namespace quarvo
