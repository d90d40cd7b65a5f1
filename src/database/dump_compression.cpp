#include "database/dump_compression.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace quarvo {
namespace {

// zlib counts in unsigned int: a larger input is handed over in parts of this.
constexpr std::size_t largest_part = std::size_t{1} << 30;
constexpr std::size_t output_step = std::size_t{1} << 20;

std::string zlib_words(const z_stream& stream, int code) {
    if (stream.msg != nullptr) return stream.msg;
    return "zlib error " + std::to_string(code);
}

}  // namespace

Result<QByteArray, std::string> compress_dump(std::string_view dump) {
    z_stream stream{};
    // The fastest level: a survey's digits and signs compress to a fifth either way, and the
    // import waits on it.
    if (const int code = deflateInit(&stream, Z_BEST_SPEED); code != Z_OK)
        return fail(zlib_words(stream, code));
    QByteArray out;
    std::size_t given = 0;
    int code = Z_OK;
    while (code != Z_STREAM_END) {
        if (stream.avail_in == 0 && given < dump.size()) {
            const std::size_t part = std::min(largest_part, dump.size() - given);
            // zlib reads the input without changing it.
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dump.data() + given));
            stream.avail_in = static_cast<uInt>(part);
            given += part;
        }
        const auto used = static_cast<qsizetype>(stream.total_out);
        out.resize(used + static_cast<qsizetype>(output_step));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        stream.avail_out = static_cast<uInt>(output_step);
        code = deflate(&stream, given == dump.size() ? Z_FINISH : Z_NO_FLUSH);
        if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
            std::string words = zlib_words(stream, code);
            deflateEnd(&stream);
            return fail(std::move(words));
        }
    }
    out.resize(static_cast<qsizetype>(stream.total_out));
    out.squeeze();
    deflateEnd(&stream);
    return out;
}

Result<std::uint64_t, std::string> expand_dump(const QByteArray& compressed,
                                               std::uint64_t characters, const DumpPiece& write) {
    z_stream stream{};
    if (const int code = inflateInit(&stream); code != Z_OK) return fail(zlib_words(stream, code));
    std::array<char, 1 << 16> piece{};
    std::size_t given = 0;
    const auto size = static_cast<std::size_t>(compressed.size());
    std::uint64_t written = 0;
    Result<std::uint64_t, std::string> outcome = std::uint64_t{0};
    for (int code = Z_OK; code != Z_STREAM_END;) {
        if (stream.avail_in == 0 && given < size) {
            const std::size_t part = std::min(largest_part, size - given);
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()) + given);
            stream.avail_in = static_cast<uInt>(part);
            given += part;
        }
        stream.next_out = reinterpret_cast<Bytef*>(piece.data());
        stream.avail_out = static_cast<uInt>(piece.size());
        code = inflate(&stream, Z_NO_FLUSH);
        const std::size_t made = piece.size() - stream.avail_out;
        if (code != Z_OK && code != Z_STREAM_END) {
            outcome = fail(code == Z_BUF_ERROR ? std::string("the stored dump is cut short")
                                               : zlib_words(stream, code));
            break;
        }
        written += made;
        if (written > characters) {
            outcome = fail(std::string("the stored dump is longer than its count of characters"));
            break;
        }
        if (made > 0 && !write(std::string_view(piece.data(), made))) {
            outcome = fail(std::string("writing it stopped"));
            break;
        }
        outcome = written;
    }
    inflateEnd(&stream);
    if (outcome && written != characters)
        return fail(std::string("the stored dump is shorter than its count of characters"));
    return outcome;
}

}  // namespace quarvo
