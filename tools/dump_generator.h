#pragma once

// Survey dumps as the sign sends them, made up from a seed: for tests, benchmarks and live demos
// without a sign on the bench.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace quarvo::sign {

// Every header value is text of fixed width and goes into the dump unchanged.
struct DumpOptions {
    uint32_t seed = 1;
    std::size_t records = 100;
    std::string location_code = "12345";
    std::string month = "06";
    std::string day = "09";
    std::string year = "01";  // last two digits
    std::string hour = "14";  // 24-hour clock
    std::string minute = "05";
    std::string posted_speed = "035";
    std::string cutoff = "040";
    std::string alarm = "045";
    // A CR LF after every this many records; 0 sends the whole stream as one line.
    std::size_t records_per_line = 4;
    // Average seconds between two vehicles; gaps are drawn from 1 to twice this less one.
    uint32_t mean_gap = 15;
    // When not 0, every vehicle passes exactly this many seconds after the one before it, in
    // place of mean_gap: a survey whose vehicles stand far apart on its clock.
    uint32_t every = 0;
};

struct GeneratedRecord {
    uint32_t offset = 0;   // seconds after the survey start
    char direction = '+';  // '+' approaching, '-' receding, '?' unknown
    uint16_t speed = 0;

    std::string offset_text() const { return std::to_string(offset); }
    std::string direction_text() const { return std::string(1, direction); }
    std::string speed_text() const { return std::to_string(speed); }
    friend bool operator==(const GeneratedRecord&, const GeneratedRecord&) = default;
};

struct GeneratedDump {
    std::string text;                      // the bytes the sign sends
    std::vector<GeneratedRecord> records;  // in the order sent
};

// 1-based positions of the header fields, counted over the text as sent (CR LF counts two).
namespace header_position {
constexpr std::size_t location_code = 11;
constexpr std::size_t month = 30;
constexpr std::size_t day = 34;
constexpr std::size_t year = 38;
constexpr std::size_t hour = 54;
constexpr std::size_t minute = 58;
constexpr std::size_t posted_speed = 78;
constexpr std::size_t cutoff = 111;
constexpr std::size_t alarm = 128;
}  // namespace header_position

// What is wrong with the options, in the words of the command line; empty when nothing is.
std::string options_problem(const DumpOptions& options);

// The same options always give the same dump. Fails with options_problem's text.
quarvo::Result<GeneratedDump, std::string> generate_dump(const DumpOptions& options);

// The survey the sign records after `previous`, whose dump is `dump`: the next seed, and a start
// on the day after the previous survey's last vehicle at the same clock time, so that each survey
// starts after the previous one has ended and has a batch number of its own. Fails when the start
// is no date or time of the calendar, or the next start would fall past 2099.
quarvo::Result<DumpOptions, std::string> next_survey(const DumpOptions& previous,
                                                     const GeneratedDump& dump);

}  // namespace quarvo::sign
