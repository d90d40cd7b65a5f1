#pragma once

// What the import benchmarks share: the survey they import (a simulated dump of 100,000 records,
// finished and completed as the window would), the rows stored before it, and one import as
// `quarvo import` runs it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "database/data_source.h"
#include "database/database_location.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "dump/capture.h"
#include "dump/capture_origin.h"
#include "dump/records.h"
#include "store/store_survey.h"
#include "summary/summary.h"
#include "tools/dump_generator.h"

namespace quarvo::bench {

constexpr std::size_t dump_records = 100'000;
constexpr int stored_rows = 1'000'000;

class QuietOperator : public Operator {
  public:
    void tell(const std::string& text) override { last = text; }
    void set_pointer(Pointer) override {}
    std::string last;
};

struct Survey {
    CaptureBuffer buffer;
    SurveyHeader header;
    std::vector<VehicleRecord> records;  // what the import stores
};

inline const Survey& survey() {
    static const Survey made = [] {
        sign::DumpOptions options;
        options.seed = 2006;
        options.records = dump_records;
        options.mean_gap = 6;
        Survey s;
        s.buffer = sign::generate_dump(options).value().text;
        mark_capture_end(s.buffer);
        extract_survey_header(s.buffer, s.header);
        s.header.Input_Location = "Main St at 5th";
        s.header.Input_Direction = "North";
        s.header.Input_Zone = "School";
        s.records = extract_vehicle_records(s.buffer, s.header).value();
        return s;
    }();
    return made;
}

// The rows already stored: ten earlier surveys of 100,000 vehicles each.
template <class Add>
inline void earlier_surveys(Add&& add) {
    std::mt19937 random(1999);
    const char* directions[] = {"+", "-", "?"};
    for (int i = 0; i < stored_rows; ++i) {
        const std::string batch = "0101" + std::to_string(10 + i / 100'000) + "-A";
        add(batch, std::to_string((i % 100'000) * 6), directions[random() % 3],
            std::to_string(15 + random() % 50));
    }
}

// How much of the import runs: the whole of `quarvo import` (the summary, then the figures kept
// for a site's history, in the import's transaction), or its rows alone, without that last step.
enum class ImportWork { Whole, RowsOnly };

// One import of the survey as `quarvo import` runs it (store_survey), the summary's labels bound
// as the command binds them; or its rows alone.
inline bool import_once(benchmark::State& state, const SurveyHeader& header,
                        const DatabaseLocation& at, ImportWork work = ImportWork::Whole) {
    QuietOperator op;
    std::map<std::string, std::string> labels;
    DataSource Data1(at, QStringLiteral("Summary"));
    for (const char* field : summary_fields)
        Data1.bind(
            field, [&, field](const std::string& text) { labels[field] = text; },
            [&, field] { return labels[field]; });
    if (!Data1.open()) {
        state.SkipWithError("Data1 did not open");
        return false;
    }
    StoreOutcome stored;
    if (work == ImportWork::Whole) {
        stored = store_survey(header, survey().buffer, CaptureOrigin{}, at, Data1, op);
    } else {
        stored.import = import_survey(header, survey().buffer, at, op);
        stored.summary = SummaryStatus::Stored;
    }
    if (stored.import.status != ImportStatus::Stored ||
        stored.import.records != survey().records.size() ||
        stored.summary != SummaryStatus::Stored) {
        std::fprintf(stderr, "import: %s\n", op.last.c_str());
        state.SkipWithError("the import did not store the survey");
        return false;
    }
    return true;
}

}  // namespace quarvo::bench
