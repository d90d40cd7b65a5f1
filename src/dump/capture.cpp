#include "dump/capture.h"

#include <algorithm>

namespace quarvo {
namespace {

constexpr std::size_t scan_length = 200;

bool is_direction(char c) {
    return c == '+' || c == '-' || c == '?';
}

// The run of `width` characters from 1-based `position`, cut short at the end of the buffer.
std::string_view piece(std::string_view buffer, std::size_t position, std::size_t width) {
    std::size_t start = position - 1;
    if (start >= buffer.size()) return {};
    return buffer.substr(start, width);
}

}  // namespace

void mark_capture_end(std::span<char> buffer) {
    const std::size_t n = buffer.size();
    const std::size_t tail_start = n > scan_length ? n - scan_length : 0;
    const bool marked_before = std::find(buffer.begin() + static_cast<std::ptrdiff_t>(tail_start),
                                         buffer.end(), '*') != buffer.end();
    int marks = marked_before ? 2 : 0;
    // Positions n-1 down to n-200 (1-based), i.e. indexes n-2 down to n-201, never below index 0.
    std::size_t index = n > 0 ? n - 1 : 0;
    for (std::size_t step = 0; step < scan_length && index > 0 && marks != 4; ++step) {
        --index;
        if (is_direction(buffer[index])) {
            buffer[index] = '*';
            ++marks;
        }
    }
}

void extract_survey_header(std::string_view buffer, SurveyHeader& header) {
    const std::string_view month = piece(buffer, 30, 2);
    const std::string_view day = piece(buffer, 34, 2);
    const std::string_view year = piece(buffer, 38, 2);

    header.Label38 = std::string(month) + std::string(day) + std::string(year);
    compose_batch_number(header);
    header.Input_Location_Code = std::string(piece(buffer, 11, 5));
    header.Input_Batch_Date =
        std::string(month) + "/" + std::string(day) + "/20" + std::string(year);
    header.Input_Start_Time =
        std::string(piece(buffer, 54, 2)) + ":" + std::string(piece(buffer, 58, 2));
    header.Input_Posted_Speed = std::string(piece(buffer, 78, 3));
    header.Input_Cutoff_Set = std::string(piece(buffer, 111, 3));
    header.Input_Alarm_Set = std::string(piece(buffer, 128, 3));
}

void compose_batch_number(SurveyHeader& header) {
    header.Input_Batch_Number = header.Label38 + "-" + header.Trailer_code;
}

}  // namespace quarvo
