// The dump core's hot paths against baselines in the same run, so the figures that matter are
// ratios that survive a noisy machine:
//   - extract_vehicle_records over a 1,000,000-record dump against finding every comma of the same
//     buffer with repeated memchr (goal: within 20 times);
//   - strip_line_breaks on 1 MB and on 10 MB, whose times must be about 10 times apart, not 100.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench/ratio_reporter.h"
#include "dump/capture.h"
#include "dump/records.h"
#include "tools/dump_generator.h"

namespace {

constexpr std::size_t dump_records = 1'000'000;

struct FinishedDump {
    quarvo::CaptureBuffer buffer;
    quarvo::SurveyHeader header;
};

// A busy road: a vehicle every two seconds on average, about 12 days of survey.
const FinishedDump& finished_dump() {
    static const FinishedDump dump = [] {
        quarvo::sign::DumpOptions options;
        options.seed = 2024;
        options.records = dump_records;
        options.mean_gap = 2;
        FinishedDump d;
        d.buffer = quarvo::sign::generate_dump(options).value().text;
        quarvo::mark_capture_end(d.buffer);
        quarvo::extract_survey_header(d.buffer, d.header);
        return d;
    }();
    return dump;
}

void extract_vehicle_records(benchmark::State& state) {
    const FinishedDump& dump = finished_dump();
    std::size_t records = 0;
    for (auto _ : state) {
        auto read = quarvo::extract_vehicle_records(dump.buffer, dump.header);
        if (!read) {
            state.SkipWithError(read.error().message().c_str());
            break;
        }
        records = read->size();
        benchmark::DoNotOptimize(read->data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(dump.buffer.size()));
    state.counters["records"] = static_cast<double>(records);
    state.counters["MB"] = static_cast<double>(dump.buffer.size()) / 1e6;
}
BENCHMARK(extract_vehicle_records)->Unit(benchmark::kMillisecond);

// The floor for any scan that must stop at every field: one memchr call per comma.
void memchr_commas(benchmark::State& state) {
    const FinishedDump& dump = finished_dump();
    const char* const end = dump.buffer.data() + dump.buffer.size();
    std::size_t commas = 0;
    for (auto _ : state) {
        commas = 0;
        const char* at = dump.buffer.data();
        while (const void* found = std::memchr(at, ',', static_cast<std::size_t>(end - at))) {
            ++commas;
            at = static_cast<const char*>(found) + 1;
        }
        benchmark::DoNotOptimize(commas);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(dump.buffer.size()));
    state.counters["commas"] = static_cast<double>(commas);
}
BENCHMARK(memchr_commas)->Unit(benchmark::kMillisecond);

// Record-like text with a CR LF pair every 12 characters.
std::string broken_lines(std::size_t size) {
    const std::string line = "2,+,35,14,\r\n";  // 10 characters and the pair
    std::string text;
    text.reserve(size + line.size());
    while (text.size() < size) text += line;
    text.resize(size);
    return text;
}

void strip_line_breaks(benchmark::State& state) {
    const std::string text = broken_lines(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string stripped = quarvo::strip_line_breaks(text);
        benchmark::DoNotOptimize(stripped.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(strip_line_breaks)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quarvo::bench::run_with_ratios(
        argc, argv,
        {{"extract_vehicle_records / memchr_commas", "extract_vehicle_records", "memchr_commas",
          "goal: at most 20", false, 20.0},
         {"strip_line_breaks 10 MB / 1 MB", "strip_line_breaks/10000000",
          "strip_line_breaks/1000000", "linear: about 10; goal: at most 20", false, 20.0}});
}
