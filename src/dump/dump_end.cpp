#include "dump/dump_end.h"

namespace quarvo {
namespace {

constexpr std::string_view line_break = "\r\n";
// The "*" and the five characters after it.
constexpr std::size_t header_close_length = 6;

}  // namespace

bool holds_whole_dump(std::string_view capture) {
    // The closing line's own CR LF ends the capture.
    if (!capture.ends_with(line_break)) return false;
    const std::string_view body = capture.substr(0, capture.size() - line_break.size());
    // The closing line starts after the last line break before it, and holds neither a line
    // break nor a comma: it is no record, nor a part of one.
    const std::size_t previous = body.rfind(line_break);
    if (previous == std::string_view::npos) return false;
    const std::string_view closing = body.substr(previous + line_break.size());
    if (!closing.starts_with(dump_end_line)) return false;
    if (closing.find_first_of(",\r\n") != std::string_view::npos) return false;
    // Right before the line break comes the comma that ends the last record's speed, past the
    // header's "*" and the five characters that close the header with it.
    const std::string_view records = body.substr(0, previous);
    if (!records.ends_with(',')) return false;
    const std::size_t header_close = records.find('*');
    return header_close != std::string_view::npos &&
           header_close + header_close_length < records.size();
}

}  // namespace quarvo
