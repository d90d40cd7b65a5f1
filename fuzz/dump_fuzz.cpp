// libFuzzer target of the dump core: any bytes can arrive on the serial line or sit in a saved
// log, so finishing and extraction must hold for all of them. Besides the sanitizers' findings it
// aborts when a rule of the finishing breaks or the two ways of removing line breaks disagree.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "dump/capture.h"
#include "dump/records.h"
#include "dump/text_escapes.h"

namespace {

// The naive removal is quadratic; beyond this it would slow the fuzzer down more than it finds.
constexpr std::size_t naive_limit = 4096;

void require(bool holds, const char* rule) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}

// Removing the first CR LF pair from the start until none is left, as literally as it can be put.
std::string naive_strip(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 2);
    return text;
}

bool is_direction(char c) {
    return c == '+' || c == '-' || c == '?';
}

// The end marks change only direction characters into "*", at most four, never the last
// character, and none more than 200 positions before it.
void check_marks(std::string_view before, std::string_view after) {
    const std::size_t n = before.size();
    int marks = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (before[i] == after[i]) continue;
        require(is_direction(before[i]) && after[i] == '*', "a mark replaces a direction");
        require(i + 1 < n && i + 201 >= n, "marks stay within the 200 before the last character");
        ++marks;
    }
    require(marks <= 4, "at most four marks");
}

const quarvo::SurveyHeader& valid_header() {
    static const quarvo::SurveyHeader header = [] {
        quarvo::SurveyHeader h;
        h.Label38 = "060901";
        h.Input_Batch_Date = "06/09/2001";
        h.Input_Start_Time = "14:05";
        h.Input_Location_Code = "12345";
        h.Input_Posted_Speed = "035";
        h.Input_Cutoff_Set = "040";
        h.Input_Alarm_Set = "045";
        quarvo::compose_batch_number(h);
        return h;
    }();
    return header;
}

// A few characters at a time, so that records straddle the parts the extraction reads.
std::size_t small_part(std::string_view buffer) {
    return 1 + buffer.size() % 7;
}

void check_records(std::string_view buffer) {
    auto records = quarvo::extract_vehicle_records(buffer, valid_header());
    if (!records) {
        // A date and a time that read as such cannot be the reason.
        const quarvo::ExtractionError kind = records.error().kind;
        require(kind != quarvo::ExtractionError::NonDateStart &&
                    kind != quarvo::ExtractionError::BadStartTime,
                "a valid header is never refused");
        require(!records.error().message().empty(), "every failure has a message");
        auto in_parts = quarvo::visit_vehicle_records(
            buffer, valid_header(), [](const quarvo::VehicleRecordView&) { return true; },
            small_part(buffer));
        require(!in_parts.ok() && in_parts.error().kind == kind, "a visit in parts fails alike");
        return;
    }
    // The visit hands over the same records as the list, whole or in parts.
    for (std::size_t part : {quarvo::stripped_part, small_part(buffer)}) {
        std::size_t index = 0;
        bool same = true;
        auto visited = quarvo::visit_vehicle_records(
            buffer, valid_header(),
            [&](const quarvo::VehicleRecordView& r) {
                if (index >= records->size()) {
                    same = false;
                    return false;
                }
                const quarvo::VehicleRecord& e = (*records)[index++];
                same = same && r.Offset == e.Offset && r.Veh_Direction == e.Veh_Direction &&
                       r.Speed == e.Speed && r.Time == e.Time && r.Date == e.Date;
                return index < records->size();
            },
            part);
        require(visited.ok() && *visited == records->size() && same, "visit and list agree");
    }
    for (const quarvo::VehicleRecord& r : *records) {
        require(!r.Offset.empty() && !r.Veh_Direction.empty(), "offset and direction are filled");
        require((r.Offset + r.Veh_Direction + r.Speed).find(',') == std::string::npos,
                "no field holds a comma");
    }
}

// What a headless command prints of any text holds no control character but the line feed,
// whichever way the text is read; the \xHH that stands for one is plain ASCII.
void check_terminal_text(std::string_view text) {
    for (const std::string& shown :
         {quarvo::latin1_for_terminal(text), quarvo::utf8_for_terminal(text)}) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto byte = static_cast<unsigned char>(shown[i]);
            require(byte == '\n' || (byte >= 0x20 && byte != 0x7F), "no C0 control or DEL shown");
            // A C1 control in UTF-8 is C2 80 to C2 9F.
            require(!(byte == 0xC2 && i + 1 < shown.size() &&
                      static_cast<unsigned char>(shown[i + 1]) < 0xA0),
                    "no C1 control shown");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // A heap block of exactly the input's size, so the first byte read past it is caught.
    std::unique_ptr<char[]> block(new char[size]);
    if (size > 0) std::memcpy(block.get(), data, size);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view buffer(block.get(), size);

    quarvo::mark_capture_end(std::span<char>(block.get(), size));
    check_marks(input, buffer);

    quarvo::SurveyHeader header;
    quarvo::extract_survey_header(buffer, header);
    require(header.Input_Batch_Number == header.Label38 + "-A", "batch number from date stamp");
    header.Trailer_code = "AB";
    quarvo::compose_batch_number(header);
    require(header.Input_Batch_Number == header.Label38 + "-AB", "batch number follows trailer");

    // With the header the input itself gives, whatever its fields are.
    auto own = quarvo::extract_vehicle_records(buffer, header);
    if (!own) require(!own.error().message().empty(), "every failure has a message");
    check_records(buffer);

    check_terminal_text(input);

    if (size <= naive_limit)
        require(quarvo::strip_line_breaks(buffer) == naive_strip(std::string(buffer)),
                "strip_line_breaks equals the naive removal");
    return 0;
}
