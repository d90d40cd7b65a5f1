/*
 * Computes SHA-256 over bytes that arrive in pieces, through one OpenSSL context that the
 * constructor starts and add() feeds. hex() finishes a copy of that context, so further pieces can
 * still follow a digest already read.
 */
#include "database/dump_digest.h"

#include <openssl/evp.h>

#include <array>

namespace quarvo {

void DumpDigest::Free::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

DumpDigest::DumpDigest() : context_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr);
}

DumpDigest::~DumpDigest() = default;

void DumpDigest::add(std::string_view piece) {
    EVP_DigestUpdate(context_.get(), piece.data(), piece.size());
}

std::string DumpDigest::hex() const {
    // The digest of what was added so far, the context left as it was.
    std::unique_ptr<evp_md_ctx_st, Free> copy(EVP_MD_CTX_new());
    EVP_MD_CTX_copy_ex(copy.get(), context_.get());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(copy.get(), digest.data(), &size);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(std::size_t{2} * size);
    for (unsigned int i = 0; i < size; ++i) {
        // The high four bits go first: a byte of 0xAF becomes "af", and SHA-256's 32 bytes become
        // 64 digits.
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0x0F];
    }
    return text;
}

std::string dump_digest(std::string_view dump) {
    DumpDigest digest;
    digest.add(dump);
    return digest.hex();
}

}  // namespace quarvo
