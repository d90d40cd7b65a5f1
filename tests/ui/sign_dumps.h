#pragma once

// The dumps of the download tests, as the sign simulator composes them, and the finishing as
// `quarvo inspect` runs it on the same text.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "dump/capture.h"
#include "tools/dump_generator.h"

namespace quarvo::testing {

inline std::string generated_dump(std::size_t records) {
    sign::DumpOptions options;
    options.records = records;
    options.location_code = "24680";
    options.month = "11";
    options.day = "28";
    options.year = "23";
    options.hour = "07";
    options.minute = "45";
    auto dump = sign::generate_dump(options);
    if (!dump) throw std::runtime_error(dump.error());
    return dump->text;
}

// The finishing as `quarvo inspect` runs it on the same text.
struct Finished {
    CaptureBuffer buffer;
    SurveyHeader header;
};
inline Finished finished_as_inspect_does(CaptureBuffer text, const std::string& trailer = "A") {
    Finished f{std::move(text), {}};
    f.header.Trailer_code = trailer;
    mark_capture_end(f.buffer);
    extract_survey_header(f.buffer, f.header);
    return f;
}

}  // namespace quarvo::testing
