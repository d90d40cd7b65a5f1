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

// The dump without its line breaks, exactly as strip_line_breaks makes it, a part at a time, so
// that a dump of a day is never copied whole. A CR at the end of what is made may still be
// cancelled by an LF further on; everything before the last character that is not CR is final.
class StrippedWindow {
  public:
    // A part of no characters would never end: it is taken as one.
    StrippedWindow(std::string_view text, std::size_t part)
        : text_(text), part_(std::max<std::size_t>(part, 1)) {}

    // Makes the next part; false once the whole text has been made.
    bool next();
    // The final characters not dropped yet, and the position of the first in the whole.
    std::string_view final_text() const { return std::string_view(made_).substr(0, final_); }
    std::size_t start() const { return start_; }
    void drop(std::size_t count);

  private:
    std::string_view text_;
    std::size_t part_;
    std::size_t from_ = 0;
    std::string made_;
    std::size_t final_ = 0;
    std::size_t start_ = 0;
};

bool StrippedWindow::next() {
    if (from_ >= text_.size()) return false;
    const std::size_t to = std::min(text_.size(), from_ + part_);
    const std::string_view part = text_.substr(0, to);
    // Below `low` the window holds what it held: CRs only, from `final_` on.
    std::size_t low = made_.size();
    while (const char* lf = find(part, from_, '\n')) {
        const auto at = static_cast<std::size_t>(lf - text_.data());
        made_.append(text_.data() + from_, at - from_);
        if (!made_.empty() && made_.back() == '\r')
            made_.pop_back();
        else
            made_.push_back('\n');
        low = std::min(low, made_.size());
        from_ = at + 1;
    }
    made_.append(text_.data() + from_, to - from_);
    from_ = to;
    if (from_ >= text_.size()) {
        final_ = made_.size();
        return true;
    }
    for (std::size_t i = made_.size(); i > low; --i) {
        if (made_[i - 1] != '\r') {
            final_ = i;
            break;
        }
    }
    return true;
}

void StrippedWindow::drop(std::size_t count) {
    if (count == 0) return;
    made_.erase(0, count);
    final_ -= count;
    start_ += count;
}

// Where cut_header and cut_end cut the text without line breaks: the record stream.
struct StreamBounds {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The marks that decide the bounds, gathered as the text goes by.
class BoundMarks {
  public:
    void scan(std::string_view text, std::size_t at);
    Result<StreamBounds, ExtractionFailure> bounds(std::size_t length) const;

  private:
    std::optional<std::size_t> close_;  // the first "*"
    std::optional<std::size_t> end_;    // the first "*" of the records
    std::size_t pluses_[3] = {};        // the last "+" of the records before it, latest first
    std::size_t plus_count_ = 0;
};

void BoundMarks::scan(std::string_view text, std::size_t at) {
    if (!close_) {
        const char* star = find(text, 0, '*');
        if (star == nullptr) return;
        close_ = at + static_cast<std::size_t>(star - text.data());
    }
    if (end_) return;
    // A "*" among the five characters of the close belongs to it.
    const std::size_t records = *close_ + 6;
    if (at + text.size() <= records) return;
    const std::size_t from = records > at ? records - at : 0;
    const char* star = find(text, from, '*');
    const std::size_t to = star ? static_cast<std::size_t>(star - text.data()) : text.size();
    std::size_t found[3];
    std::size_t count = 0;
    for (std::size_t i = to; i > from && count < 3; --i)
        if (text[i - 1] == '+') found[count++] = at + i - 1;
    for (std::size_t keep = std::min<std::size_t>(plus_count_, 3 - count); keep-- > 0;)
        pluses_[count + keep] = pluses_[keep];
    std::copy(found, found + count, pluses_);
    plus_count_ = std::min<std::size_t>(plus_count_ + count, 3);
    if (star) end_ = at + to;
}

Result<StreamBounds, ExtractionFailure> BoundMarks::bounds(std::size_t length) const {
    if (!close_) return fail(failure(ExtractionError::NoHeaderClose));
    if (length - (*close_ + 1) < 5) return fail(failure(ExtractionError::ShortHeaderClose));
    if (!end_) return fail(failure(ExtractionError::NoRecordEnd));
    if (plus_count_ < 3) return fail(failure(ExtractionError::TooFewApproaching));
    return StreamBounds{*close_ + 6, std::min(length, pluses_[2] + 6)};
}

Result<StreamBounds, ExtractionFailure> stream_bounds(std::string_view buffer, std::size_t part) {
    StrippedWindow window(buffer, part);
    BoundMarks marks;
    while (window.next()) {
        marks.scan(window.final_text(), window.start());
        window.drop(window.final_text().size());
    }
    return marks.bounds(window.start());
}

// A field of the record being read: where it lies in the window.
struct Slot {
    std::size_t from = 0;
    std::size_t size = 0;
};

// The complete records of the stream handed over one by one, each read as it is complete.
template <class Visit>
class RecordReader {
  public:
    RecordReader(const SurveyHeader& header, Visit& visit)
        : header_(header),
          clocks_(header.Input_Start_Time, header.Input_Batch_Date),
          visit_(visit) {}

    // Reads the records that `text` completes from where the last read stopped; false once the
    // visit stops or a record cannot be read, which error() then holds.
    bool read(std::string_view text);
    std::optional<ExtractionFailure>& error() { return failure_; }
    // Where the record not yet complete starts; `moved` characters before it are dropped.
    std::size_t record_start() const { return record_; }
    void moved(std::size_t count);
    std::size_t count() const { return count_; }

  private:
    // The clock of the record numbered `count_ + 1`, or none with the failure noted.
    const SurveyClock* clock_of(std::string_view offset_text);

    const SurveyHeader& header_;
    ClockCache clocks_;
    Visit& visit_;
    std::optional<bool> start_is_date_;  // tested at the first complete record
    std::optional<ExtractionFailure> failure_;
    Slot slots_[2];
    std::size_t filled_ = 0;
    std::size_t scan_ = 0;
    std::size_t record_ = 0;
    std::size_t count_ = 0;
};

template <class Visit>
bool RecordReader<Visit>::read(std::string_view text) {
    auto view = [&](const Slot& slot) { return text.substr(slot.from, slot.size); };
    while (const char* comma = find(text, scan_, ',')) {
        const auto at = static_cast<std::size_t>(comma - text.data());
        const Slot field{scan_, at - scan_};
        scan_ = at + 1;
        // An empty offset or direction is no field: the next one takes its place.
        if (filled_ < 2) {
            if (field.size > 0)
                slots_[filled_++] = field;
            else if (filled_ == 0)
                record_ = scan_;
            continue;
        }
        const std::string_view offset_text = view(slots_[0]);
        const SurveyClock* clock = clock_of(offset_text);
        if (clock == nullptr) return false;
        const VehicleRecordView record{offset_text, view(slots_[1]), view(field), clock->time_text,
                                       clocks_.date(*clock)};
        ++count_;
        filled_ = 0;
        record_ = scan_;
        if (!visit_(record)) return false;
    }
    return true;
}

template <class Visit>
const SurveyClock* RecordReader<Visit>::clock_of(std::string_view offset_text) {
    std::optional<int32_t> offset = plain_digits(offset_text);
    if (!offset) {
        auto whole = whole_of_text(offset_text);
        if (!whole) {
            failure_ =
                failure(whole.error() == ValueError::Overflow ? ExtractionError::OffsetTooLarge
                                                              : ExtractionError::BadOffset,
                        count_ + 1, std::string(offset_text));
            return nullptr;
        }
        offset = *whole;
    }
    auto clock = clocks_.clock(*offset);
    if (!clock) {
        failure_ = failure(ExtractionError::BadStartTime, 0, header_.Input_Start_Time);
        return nullptr;
    }
    if (!start_is_date_) start_is_date_ = is_date(header_.Input_Batch_Date);
    if (!*start_is_date_) {
        failure_ = failure(ExtractionError::NonDateStart);
        return nullptr;
    }
    return *clock;
}

template <class Visit>
void RecordReader<Visit>::moved(std::size_t count) {
    for (Slot& slot : slots_) slot.from -= std::min(slot.from, count);
    scan_ -= count;
    record_ -= count;
}

// A template rather than a std::function, so that the extraction's own visit is inlined.
template <class Visit>
Result<std::size_t, ExtractionFailure> visit_stream(std::string_view buffer,
                                                    const SurveyHeader& header, std::size_t part,
                                                    Visit&& visit) {
    auto bounds = stream_bounds(buffer, part);
    if (!bounds) return fail(std::move(bounds).error());
    StrippedWindow window(buffer, part);
    RecordReader<Visit> reader(header, visit);
    while (window.next()) {
        // The header before the stream is dropped as it is made.
        const std::size_t before = bounds->begin - std::min(bounds->begin, window.start());
        window.drop(std::min(before, window.final_text().size()));
        if (window.start() < bounds->begin) continue;
        const std::string_view text = window.final_text();
        const std::size_t in_stream = std::min(text.size(), bounds->end - window.start());
        const bool go_on = reader.read(text.substr(0, in_stream));
        if (reader.error()) return fail(std::move(*reader.error()));
        if (!go_on || window.start() + in_stream >= bounds->end) break;
        const std::size_t done = reader.record_start();
        window.drop(done);
        reader.moved(done);
    }
    return reader.count();
}

}  // namespace

Result<std::size_t, ExtractionFailure> visit_vehicle_records(
    std::string_view buffer, const SurveyHeader& header,
    const std::function<bool(const VehicleRecordView&)>& visit, std::size_t part) {
    return visit_stream(buffer, header, part, visit);
}

Result<std::vector<VehicleRecord>, ExtractionFailure> extract_vehicle_records(
    std::string_view buffer, const SurveyHeader& header) {
    // Every record takes three commas: reserving for that many spares the copies of a growing
    // vector, which cost more than the whole scan.
    std::vector<VehicleRecord> records;
    records.reserve(static_cast<std::size_t>(std::count(buffer.begin(), buffer.end(), ',')) / 3);
    auto visited = visit_stream(buffer, header, stripped_part, [&](const VehicleRecordView& r) {
        records.push_back(VehicleRecord{std::string(r.Offset), std::string(r.Veh_Direction),
                                        std::string(r.Speed), std::string(r.Time),
                                        std::string(r.Date)});
        return true;
    });
    if (!visited) return fail(std::move(visited).error());
    return records;
}

}  // namespace quarvo
