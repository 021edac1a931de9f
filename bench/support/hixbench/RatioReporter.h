// The console reporter of the benchmarks, keeping each benchmark's time so that a program
// can print its ratios against the baselines measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace hixbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // "BM_Name/min_time:2.000" counts as "BM_Name".
            const std::string name = r.benchmark_name();
            times_[name.substr(0, name.find('/'))] = r.GetAdjustedRealTime() * UnitScale(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per iteration of the benchmark; 0 when it did not run.
    double Time(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0.0 : it->second;
    }
    // Time(a) / Time(b); 0 when either did not run.
    double Ratio(const std::string& a, const std::string& b) const {
        const double x = Time(a), y = Time(b);
        return x > 0 && y > 0 ? x / y : 0.0;
    }

private:
    static double UnitScale(benchmark::TimeUnit u) {
        switch (u) {
            case benchmark::kNanosecond: return 1e-9;
            case benchmark::kMicrosecond: return 1e-6;
            case benchmark::kMillisecond: return 1e-3;
            default: return 1.0;
        }
    }
    std::map<std::string, double> times_;
};

}  // namespace hixbench
