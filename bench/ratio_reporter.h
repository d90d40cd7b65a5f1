#pragma once

// The console report of a benchmark run, followed by the ratios its goals are stated in: each
// ratio compares two benchmarks of the same run, so it survives a noisy machine. A ratio with a
// goal is checked against it, and the program ends with status 1 when one is missed (status 2
// when a benchmark could not measure at all), so that a run that misses a goal it prints fails.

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
    std::string goal;  // in words, beside the figure
    // Compares the fastest run of each instead of their means: for whole processes on a machine
    // that other work slows now and then, the run that was slowed least. The ratio of the
    // medians is shown beside it.
    bool fastest = false;
    // The goal as numbers, where the ratio has one: missed when the ratio is outside.
    std::optional<double> at_most = std::nullopt;
    std::optional<double> at_least = std::nullopt;
};

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(std::vector<Ratio> ratios)
        : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular),
          ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            if (run.error_occurred) {
                failed_ = true;
                continue;
            }
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            times_[name].push_back(run.GetAdjustedRealTime());
            for (const auto& [counter, value] : run.counters)
                counters_[name][counter].push_back(value.value);
        }
    }

    // Of the runs of a benchmark, in its time unit: the fastest, and the median.
    std::optional<double> fastest(const std::string& name) const {
        const auto found = times_.find(name);
        if (found == times_.end() || found->second.empty()) return std::nullopt;
        return Times(found->second).least;
    }
    std::optional<double> median(const std::string& name) const {
        const auto found = times_.find(name);
        if (found == times_.end() || found->second.empty()) return std::nullopt;
        return Times(found->second).median;
    }
    // The largest value a counter of the benchmark took in its runs.
    std::optional<double> largest(const std::string& name, const std::string& counter) const {
        const auto found = counters_.find(name);
        if (found == counters_.end()) return std::nullopt;
        const auto values = found->second.find(counter);
        if (values == found->second.end() || values->second.empty()) return std::nullopt;
        return *std::max_element(values->second.begin(), values->second.end());
    }

    // Prints every ratio whose two benchmarks ran; false when one misses its goal.
    bool print_ratios() const {
        bool met = true;
        for (const Ratio& ratio : ratios_) {
            auto over = times_.find(ratio.over);
            auto under = times_.find(ratio.under);
            if (over == times_.end() || under == times_.end()) continue;
            const Times a(over->second);
            const Times b(under->second);
            const double value = ratio.fastest ? a.least / b.least : a.mean / b.mean;
            const bool missed = (ratio.at_most && value > *ratio.at_most) ||
                                (ratio.at_least && value < *ratio.at_least);
            met = met && !missed;
            std::string median;
            if (ratio.fastest) {
                char text[48];
                std::snprintf(text, sizeof text, "; median %.3f", a.median / b.median);
                median = text;
            }
            std::printf("%-58s %8.3f   (%s%s%s)%s\n", ratio.label.c_str(), value,
                        ratio.goal.c_str(), ratio.fastest ? "; fastest runs" : "", median.c_str(),
                        missed ? "   !! goal missed" : "");
        }
        return met;
    }

    bool failed() const { return failed_; }

  private:
    struct Times {
        explicit Times(std::vector<double> times) {
            std::sort(times.begin(), times.end());
            least = times.front();
            const std::size_t n = times.size();
            median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
            double total = 0;
            for (double time : times) total += time;
            mean = total / static_cast<double>(n);
        }
        double least = 0;
        double median = 0;
        double mean = 0;
    };

    std::vector<Ratio> ratios_;
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::map<std::string, std::vector<double>>> counters_;
    bool failed_ = false;
};

// The whole main() of a benchmark program that states its goals as ratios: status 1 when a goal
// is missed, 2 when a benchmark failed.
inline int run_with_ratios(int argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool met = reporter.print_ratios();
    benchmark::Shutdown();
    std::fflush(stdout);
    if (reporter.failed()) {
        std::fprintf(stderr, "!! a benchmark failed: its figures are missing\n");
        return 2;
    }
    if (!met) std::fprintf(stderr, "!! a goal was missed\n");
    return met ? 0 : 1;
}

}  // namespace quarvo::bench
