#pragma once

// The digest of a raw dump: SHA-256 of the finished capture's bytes, kept beside the dump so
// that a download stored once is known again when it comes to be stored under another batch.
//
// OpenSSL's, which libpq brings into the program anyway: the import waits on the digest before
// it writes a row, and Qt's SHA-256 took 360 ms over 90 MB where OpenSSL's took 46 ms.

#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace quarvo {

// A digest worked out a piece at a time, as a stored dump is read back.
class DumpDigest {
  public:
    DumpDigest();
    ~DumpDigest();
    DumpDigest(const DumpDigest&) = delete;
    DumpDigest& operator=(const DumpDigest&) = delete;
    void add(std::string_view piece);
    // The 64 hexadecimal digits, in lower case.
    std::string hex() const;

  private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

std::string dump_digest(std::string_view dump);

}  // namespace quarvo
