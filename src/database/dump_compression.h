#pragma once

// A raw dump kept compressed: one zlib stream (RFC 1950) of its bytes, so that any zlib reader
// gets them back. A day's dump (82,944,000 bytes) is compressed in one pass with no second copy
// of it, and written back in pieces, never held whole unless the reader keeps it.

#include <QByteArray>

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quarvo {

// The dump compressed; a failure in zlib's words.
Result<QByteArray, std::string> compress_dump(std::string_view dump);

// Hands the dump's bytes to `write` piece by piece, in order; `write` says false to stop. The
// failure says why: a stream that is not zlib's, cut short, longer than `characters`, or stopped.
using DumpPiece = std::function<bool(std::string_view piece)>;
Result<std::uint64_t, std::string> expand_dump(const QByteArray& compressed,
                                               std::uint64_t characters, const DumpPiece& write);

}  // namespace quarvo
