#pragma once

// The console report of a benchmark run, followed by the ratios its goals are stated in: each
// ratio compares two benchmarks of the same run, so it survives a noisy machine.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarvo::bench {

struct Ratio {
    std::string label;
    std::string over;  // benchmark name, arguments included ("strip_line_breaks/1000000")
    std::string under;
    std::string goal;
    // Compares the fastest run of each instead of their means: for whole processes on a machine
    // that other work slows now and then, the run that was slowed least.
    bool fastest = false;
};

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(std::vector<Ratio> ratios)
        : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular),
          ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            Mean& mean = times_[name];
            const double time = run.GetAdjustedRealTime();
            mean.total += time;
            mean.least = mean.count == 0 ? time : std::min(mean.least, time);
            ++mean.count;
            mean.all.push_back(time);
            for (const auto& [counter, value] : run.counters)
                counters_[name][counter].push_back(value.value);
        }
    }

    // Of the runs of a benchmark, in its time unit: the fastest, and the median.
    std::optional<double> fastest(const std::string& name) const {
        const auto found = times_.find(name);
        if (found == times_.end()) return std::nullopt;
        return found->second.least;
    }
    std::optional<double> median(const std::string& name) const {
        const auto found = times_.find(name);
        if (found == times_.end()) return std::nullopt;
        return median_of(found->second.all);
    }
    // The largest value a counter of the benchmark took in its runs.
    std::optional<double> largest(const std::string& name, const std::string& counter) const {
        const auto found = counters_.find(name);
        if (found == counters_.end()) return std::nullopt;
        const auto values = found->second.find(counter);
        if (values == found->second.end() || values->second.empty()) return std::nullopt;
        return *std::max_element(values->second.begin(), values->second.end());
    }

    static double median_of(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t half = values.size() / 2;
        return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
    }

    void print_ratios() const {
        for (const Ratio& ratio : ratios_) {
            auto over = times_.find(ratio.over);
            auto under = times_.find(ratio.under);
            if (over == times_.end() || under == times_.end()) continue;
            const double value = ratio.fastest ? over->second.least / under->second.least
                                               : over->second.average() / under->second.average();
            std::printf("%-45s %8.3f   (%s%s)\n", ratio.label.c_str(), value, ratio.goal.c_str(),
                        ratio.fastest ? "; fastest runs" : "");
        }
    }

  private:
    struct Mean {
        double total = 0;
        double least = 0;
        int count = 0;
        std::vector<double> all;
        double average() const { return total / count; }
    };

    std::vector<Ratio> ratios_;
    std::map<std::string, Mean> times_;
    std::map<std::string, std::map<std::string, std::vector<double>>> counters_;
};

// The whole main() of a benchmark program that states its goals as ratios.
inline int run_with_ratios(int argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace quarvo::bench
