// The speed ratios a benchmark ends with, in one form for every bench so
// that one script can collect them into bench/RESULTS.md:
//
//   RATIO<TAB>label<TAB>ratio<TAB>target
//
// ratio = the peer's time / ours for the same work (above 1: ours is
// faster); target is the least ratio aimed at, or "-" where none is set.
// The console table of Google Benchmark is printed as usual before them.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioCollector : public benchmark::ConsoleReporter {
public:
#ifdef BENCHMARK_BENCHMARK_H_
    // Google Benchmark colours a reporter it did not make itself; without
    // colour codes the RATIO lines start at the start of a line. (The win32
    // tree's stand-in never colours.)
    RatioCollector() : ConsoleReporter(OO_Tabular) {}
#endif

    void ReportRuns(const std::vector<Run>& runs) override {
        // Of repeated runs the fastest counts: on a shared machine the
        // others measure the neighbours too.
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const double time = run.GetAdjustedRealTime();
            auto [it, fresh] = times_.emplace(run.benchmark_name(), time);
            if (!fresh && time < it->second) it->second = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints one RATIO line, or nothing when either run was filtered out.
    void PrintRatio(const std::string& label, const std::string& ours, const std::string& peer,
                    const char* target) const {
        const auto o = times_.find(ours), p = times_.find(peer);
        if (o == times_.end() || p == times_.end() || o->second <= 0) return;
        std::printf("RATIO\t%s\t%.2f\t%s\n", label.c_str(), p->second / o->second, target);
    }

private:
    std::map<std::string, double> times_;
};
