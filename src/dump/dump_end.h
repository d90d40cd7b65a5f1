#pragma once

// Whether a capture holds the whole dump the sign sent, read from the capture itself: what
// decides whether a download that the line or the operator cut off really ended early.

#include <string_view>

namespace quarvo {

// The line the sign sends after its last record begins with this.
inline constexpr std::string_view dump_end_line = "END";

// True when the capture, as received and before its end marks, ends as the sign ends a dump: the
// header closed by a "*", records after it whose last field is ended by its comma, then a line
// break and the sign's closing line, which begins "END", holds no comma and is itself ended by a
// CR LF, the last two characters of the capture. Anything else (a capture cut inside a record or
// inside the closing line, characters after it, a dump whose end looks otherwise) is not taken
// for a whole dump.
bool holds_whole_dump(std::string_view capture);

}  // namespace quarvo
