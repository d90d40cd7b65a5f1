#include "tools/dump_generator.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string_view>

namespace quarvo::sign {
namespace {

constexpr std::string_view line_end = "\r\n";
// The sign closes its header with "*" and five characters of its own; the records follow.
constexpr std::string_view header_close = "*DATA:";
// What the sign sends after its last record: no direction character and no "*", so the end marks
// quarvo writes land on the last records' directions.
constexpr std::string_view tail = "END OF DATA\r\n";

// splitmix64: small, fast, and the same sequence on every platform and standard library, which
// the <random> distributions do not promise.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // A whole number from low to high, both included.
    int64_t between(int64_t low, int64_t high) {
        const uint64_t span = static_cast<uint64_t>(high - low) + 1;
        return low + static_cast<int64_t>(next() % span);
    }

  private:
    uint64_t state_;
};

bool all_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number_of(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

std::string field_problem(std::string_view name, std::string_view value, std::size_t width) {
    if (value.size() == width && all_digits(value)) return {};
    return "The " + std::string(name) + " must be " + std::to_string(width) + " digits, not \"" +
           std::string(value) + "\".";
}

// Pads with blanks up to the 1-based position, then writes the value there.
void put(std::string& out, std::size_t position, std::string_view value) {
    out.resize(std::max(out.size(), position - 1), ' ');
    out += value;
}

std::string header_text(const DumpOptions& o) {
    namespace at = header_position;
    std::string h;
    h += "Location: ";
    put(h, at::location_code, o.location_code);
    h += line_end;
    h += "Start date: ";
    put(h, at::month, o.month);
    put(h, at::day, o.day);
    put(h, at::year, o.year);
    h += line_end;
    h += "Start time: ";
    put(h, at::hour, o.hour);
    put(h, at::minute, o.minute);
    h += line_end;
    h += "Posted speed:";
    put(h, at::posted_speed, o.posted_speed);
    h += line_end;
    h += "High speed cutoff:";
    put(h, at::cutoff, o.cutoff);
    h += line_end;
    h += "High alarm: ";
    put(h, at::alarm, o.alarm);
    h += line_end;
    h += header_close;
    h += line_end;
    return h;
}

char direction(Random& random) {
    const int64_t r = random.between(0, 99);
    if (r < 49) return '+';
    if (r < 97) return '-';
    return '?';
}

// Most drivers near the limit, a few far above it, a few crawling.
uint16_t speed(Random& random, int posted) {
    const int64_t kind = random.between(0, 99);
    int64_t s = 0;
    if (kind < 3)
        s = posted + random.between(10, 30);
    else if (kind < 5)
        s = random.between(5, std::max(5, posted / 2));
    else
        s = posted + random.between(-6, 6) + random.between(-6, 6) + random.between(-6, 6);
    return static_cast<uint16_t>(std::clamp<int64_t>(s, 1, 999));
}

}  // namespace

std::string options_problem(const DumpOptions& o) {
    const std::pair<std::string_view, std::pair<const std::string*, std::size_t>> fields[] = {
        {"location code", {&o.location_code, 5}},
        {"month", {&o.month, 2}},
        {"day", {&o.day, 2}},
        {"year", {&o.year, 2}},
        {"hour", {&o.hour, 2}},
        {"minute", {&o.minute, 2}},
        {"posted speed", {&o.posted_speed, 3}},
        {"high speed cutoff", {&o.cutoff, 3}},
        {"high speed alarm", {&o.alarm, 3}},
    };
    for (const auto& [name, field] : fields) {
        std::string problem = field_problem(name, *field.first, field.second);
        if (!problem.empty()) return problem;
    }
    if (o.mean_gap == 0) return "The mean gap between vehicles must be at least 1 second.";
    // quarvo reads offsets as 32-bit whole numbers.
    const uint64_t longest_gap = o.every != 0 ? o.every : 2ULL * o.mean_gap - 1;
    if (o.records > 0 && (o.records - 1) > std::numeric_limits<int32_t>::max() / longest_gap)
        return "So many records with such gaps would run past 2147483647 seconds.";
    return {};
}

quarvo::Result<GeneratedDump, std::string> generate_dump(const DumpOptions& o) {
    std::string problem = options_problem(o);
    if (!problem.empty()) return quarvo::fail(std::move(problem));

    GeneratedDump dump;
    Random random(o.seed);
    const int posted = number_of(o.posted_speed);
    dump.records.reserve(o.records);
    dump.text = header_text(o);
    dump.text.reserve(dump.text.size() + o.records * 16 + tail.size());

    uint32_t offset = 0;
    for (std::size_t i = 0; i < o.records; ++i) {
        if (i > 0)
            offset += o.every != 0 ? o.every
                                   : static_cast<uint32_t>(random.between(1, 2LL * o.mean_gap - 1));
        const GeneratedRecord record{offset, direction(random), speed(random, posted)};
        dump.records.push_back(record);
        dump.text += std::to_string(record.offset);
        dump.text += ',';
        dump.text += record.direction;
        dump.text += ',';
        dump.text += std::to_string(record.speed);
        dump.text += ',';
        if (o.records_per_line > 0 && (i + 1) % o.records_per_line == 0) dump.text += line_end;
    }
    if (o.records_per_line == 0 || o.records % o.records_per_line != 0) dump.text += line_end;
    dump.text += tail;
    return dump;
}

quarvo::Result<DumpOptions, std::string> next_survey(const DumpOptions& previous,
                                                     const GeneratedDump& dump) {
    using namespace std::chrono;
    std::string problem = options_problem(previous);
    if (!problem.empty()) return quarvo::fail(std::move(problem));
    // The sign writes two digits of the year; quarvo reads them as 20YY.
    const year_month_day start{year{2000 + number_of(previous.year)},
                               month{static_cast<unsigned>(number_of(previous.month))},
                               day{static_cast<unsigned>(number_of(previous.day))}};
    const int hour = number_of(previous.hour);
    const int minute = number_of(previous.minute);
    if (!start.ok() || hour > 23 || minute > 59)
        return quarvo::fail("The start " + previous.month + "/" + previous.day + "/" +
                            previous.year + " " + previous.hour + ":" + previous.minute +
                            " is no date and time of the calendar, so no survey can follow it.");

    const uint32_t last_offset = dump.records.empty() ? 0 : dump.records.back().offset;
    const auto end_seconds =
        static_cast<int64_t>(hour) * 3600 + static_cast<int64_t>(minute) * 60 + last_offset;
    const year_month_day next{sys_days(start) + days(end_seconds / 86400 + 1)};
    if (next.year() > year{2099})
        return quarvo::fail(std::string(
            "The next survey would start past 2099, which the two digits of the year cannot "
            "hold."));

    const auto two_digits = [](unsigned value) {
        return std::string{static_cast<char>('0' + value / 10 % 10),
                           static_cast<char>('0' + value % 10)};
    };
    DumpOptions following = previous;
    following.seed = previous.seed + 1;
    following.month = two_digits(static_cast<unsigned>(next.month()));
    following.day = two_digits(static_cast<unsigned>(next.day()));
    following.year = two_digits(static_cast<unsigned>(static_cast<int>(next.year()) - 2000));
    return following;
}

}  // namespace quarvo::sign
