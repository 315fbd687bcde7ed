#pragma once
// The reporter that every benchmark program runs its benchmarks through: it
// prints the usual console table and keeps each benchmark's CPU and wall
// time per iteration, in the benchmark's own unit, for the ratio that the
// program prints at the end.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

struct Times {
    double cpu = 0, wall = 0;
};

class Collector : public benchmark::ConsoleReporter {
public:
    // By benchmark name without its arguments.
    std::map<std::string, Times> times;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            times[name.substr(0, name.find('/'))] = {r.GetAdjustedCPUTime(), r.GetAdjustedRealTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace bench
