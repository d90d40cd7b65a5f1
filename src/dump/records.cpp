#include "dump/records.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "dump/survey_clock.h"
#include "dump/values.h"

namespace quarvo {
namespace {

ExtractionFailure failure(ExtractionError kind, std::size_t record = 0, std::string text = {}) {
    return ExtractionFailure{kind, record, std::move(text)};
}

const char* find(std::string_view text, std::size_t from, char c) {
    if (from >= text.size()) return nullptr;
    return static_cast<const char*>(std::memchr(text.data() + from, c, text.size() - from));
}

// Offsets are nearly always plain digits; anything else takes the general reading.
std::optional<int32_t> plain_digits(std::string_view text) {
    // Nine digits always fit a whole number.
    if (text.size() > 9 || !is_plain_digits(text)) return std::nullopt;
    int32_t value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

// Records that share a minute share their clock time, and records that share a day share their
// date, so both are worked out once for each run of equal values.
class ClockCache {
  public:
    ClockCache(std::string_view start_time, std::string_view start_date)
        : start_time_(start_time), start_date_(start_date) {}

    // The clock text of the offset, and its day count.
    Result<const SurveyClock*, ValueError> clock(int32_t offset) {
        int32_t minute_key = offset / 60;
        if (!clock_ || minute_key != minute_key_) {
            auto worked = SurveyClock::work_out(start_time_, offset);
            if (!worked) return fail(worked.error());
            clock_ = std::move(*worked);
            minute_key_ = minute_key;
        }
        return &*clock_;
    }

    const std::string& date(const SurveyClock& clock) {
        if (!date_ || clock.day_count != day_key_) {
            // The start date has been tested already, so the addition cannot fail.
            date_ = clock.date_text(start_date_).value();
            day_key_ = clock.day_count;
        }
        return *date_;
    }

  private:
    std::string_view start_time_;
    std::string_view start_date_;
    std::optional<SurveyClock> clock_;
    int32_t minute_key_ = 0;
    std::optional<std::string> date_;
    int32_t day_key_ = 0;
};

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

std::string ExtractionFailure::message() const {
    const std::string again = " Download the survey again, or correct the saved file.";
    switch (kind) {
        case ExtractionError::NonDateStart:
            return "The survey data has a NON-date element";
        case ExtractionError::NoHeaderClose:
            return "The survey data has no \"*\" closing its header." + again;
        case ExtractionError::ShortHeaderClose:
            return "The survey data ends inside the close of its header." + again;
        case ExtractionError::NoRecordEnd:
            return "The survey data has no end of records after the header." + again;
        case ExtractionError::TooFewApproaching:
            return "The survey data has fewer than three approaching (\"+\") vehicles before its "
                   "end of records." +
                   again;
        case ExtractionError::BadOffset:
            return "Vehicle record " + std::to_string(record) +
                   " has a time offset that is not a number: " + quoted(text) + "." + again;
        case ExtractionError::OffsetTooLarge:
            return "Vehicle record " + std::to_string(record) +
                   " has a time offset too large to be a time: " + quoted(text) + "." + again;
        case ExtractionError::BadStartTime:
            return "The survey start time " + quoted(text) +
                   " is not a time of the form hh:mm. Correct it in the header and try again.";
    }
    return "The survey data cannot be read." + again;
}

std::string strip_line_breaks(std::string_view text) {
    // Removing CR LF pairs in any order ends in the same text, so a stack does it in one pass:
    // each LF that meets a CR on top of what is kept cancels it.
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    while (const char* lf = find(text, from, '\n')) {
        std::size_t at = static_cast<std::size_t>(lf - text.data());
        out.append(text.data() + from, at - from);
        if (!out.empty() && out.back() == '\r')
            out.pop_back();
        else
            out.push_back('\n');
        from = at + 1;
    }
    if (from < text.size()) out.append(text.data() + from, text.size() - from);
    return out;
}

Result<std::string_view, ExtractionFailure> cut_header(std::string_view text) {
    std::size_t star = text.find('*');
    if (star == std::string_view::npos) return fail(failure(ExtractionError::NoHeaderClose));
    if (text.size() - (star + 1) < 5) return fail(failure(ExtractionError::ShortHeaderClose));
    return text.substr(star + 6);
}

Result<std::string_view, ExtractionFailure> cut_end(std::string_view text) {
    std::size_t index = text.find('*');
    if (index == std::string_view::npos) return fail(failure(ExtractionError::NoRecordEnd));
    int plus = 0;
    while (plus != 3) {
        if (index == 0) return fail(failure(ExtractionError::TooFewApproaching));
        --index;
        if (text[index] == '+') ++plus;
    }
    return text.substr(0, index + 6);
}

namespace {

// The record stream of a finished dump: a view into `stripped`, which receives the dump without
// its line breaks.
Result<std::string_view, ExtractionFailure> record_stream(std::string_view buffer,
                                                          std::string& stripped) {
    stripped = strip_line_breaks(buffer);
    auto after_header = cut_header(stripped);
    if (!after_header) return fail(std::move(after_header).error());
    return cut_end(*after_header);
}

// A template rather than a std::function, so that the extraction's own visit is inlined.
template <class Visit>
Result<std::size_t, ExtractionFailure> visit_stream(std::string_view text,
                                                    const SurveyHeader& header, Visit&& visit) {
    ClockCache clocks(header.Input_Start_Time, header.Input_Batch_Date);
    std::optional<bool> start_is_date;  // tested at the first complete record
    std::string_view slots[3];
    std::size_t count = 0;
    std::size_t start = 0;
    while (const char* comma = find(text, start, ',')) {
        std::size_t at = static_cast<std::size_t>(comma - text.data());
        std::string_view field = text.substr(start, at - start);
        start = at + 1;
        if (slots[0].empty()) {
            slots[0] = field;
            continue;
        }
        if (slots[1].empty()) {
            slots[1] = field;
            continue;
        }
        slots[2] = field;

        const std::size_t number = count + 1;
        std::optional<int32_t> offset = plain_digits(slots[0]);
        if (!offset) {
            auto whole = whole_of_text(slots[0]);
            if (!whole)
                return fail(failure(whole.error() == ValueError::Overflow
                                        ? ExtractionError::OffsetTooLarge
                                        : ExtractionError::BadOffset,
                                    number, std::string(slots[0])));
            offset = *whole;
        }
        auto clock = clocks.clock(*offset);
        if (!clock) return fail(failure(ExtractionError::BadStartTime, 0, header.Input_Start_Time));
        if (!start_is_date) start_is_date = is_date(header.Input_Batch_Date);
        if (!*start_is_date) return fail(failure(ExtractionError::NonDateStart));

        const VehicleRecordView record{slots[0], slots[1], slots[2], (*clock)->time_text,
                                       clocks.date(**clock)};
        ++count;
        if (!visit(record)) break;
        slots[0] = slots[1] = slots[2] = {};
    }
    return count;
}

}  // namespace

Result<std::size_t, ExtractionFailure> visit_vehicle_records(
    std::string_view buffer, const SurveyHeader& header,
    const std::function<bool(const VehicleRecordView&)>& visit) {
    std::string stripped;
    auto stream = record_stream(buffer, stripped);
    if (!stream) return fail(std::move(stream).error());
    return visit_stream(*stream, header, visit);
}

Result<std::vector<VehicleRecord>, ExtractionFailure> extract_vehicle_records(
    std::string_view buffer, const SurveyHeader& header) {
    std::string stripped;
    auto stream = record_stream(buffer, stripped);
    if (!stream) return fail(std::move(stream).error());
    // Every record takes three commas: reserving for that many spares the copies of a growing
    // vector, which cost more than the whole scan.
    std::vector<VehicleRecord> records;
    records.reserve(static_cast<std::size_t>(std::count(stream->begin(), stream->end(), ',')) / 3);
    auto visited = visit_stream(*stream, header, [&](const VehicleRecordView& r) {
        records.push_back(VehicleRecord{std::string(r.Offset), std::string(r.Veh_Direction),
                                        std::string(r.Speed), std::string(r.Time),
                                        std::string(r.Date)});
        return true;
    });
    if (!visited) return fail(std::move(visited).error());
    return records;
}

}  // namespace quarvo
