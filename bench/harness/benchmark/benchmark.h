// The part of Google Benchmark's interface that bench/ uses, for the win32
// tree, where the library is not built for mingw. The native tree uses the
// library itself; this header is only on the win32 include path. Each
// benchmark runs for doubling iteration counts until one run lasts the
// minimum time (--benchmark_min_time, default 0.5 s); that run is reported
// in the library's console form, so the same programs and the same
// collection script serve both trees. --benchmark_repetitions=N runs the
// whole list N times over, so that repeated runs of one benchmark are spread
// out as the library's random interleaving spreads them.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

// The empty asm takes the value as an input in a register or in memory, so the compiler has to
// compute it although no instruction uses it.
template <class T>
inline void DoNotOptimize(T const& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}
// For a modifiable value the operand is both read and written ("+"), so the compiler also cannot
// assume afterwards that it still knows the value.
template <class T>
inline void DoNotOptimize(T& value) {
    asm volatile("" : "+r,m"(value) : : "memory");
}
inline void ClobberMemory() { asm volatile("" : : : "memory"); }

using IterationCount = std::int64_t;
using Clock = std::chrono::steady_clock;

// One timed run of a fixed iteration count. The clock covers only the loop, whether range-for or
// KeepRunning, so set-up before it is not measured.
class State {
public:
    explicit State(IterationCount iterations) : max_iterations_(iterations) {}

    struct Iterator {
        State* state;
        IterationCount left;
        // Ignores its argument and tests the count left. The failing test stops the clock, so a
        // loop has to run to its end for elapsed_ to be set.
        bool operator!=(const Iterator&) {
            if (left > 0) return true;
            state->Stop();
            return false;
        }
        void operator++() { --left; }
        int operator*() const { return 0; }
    };
    // Range-for calls this once, before the first test, which is what starts the clock.
    Iterator begin() {
        Start();
        return Iterator{this, max_iterations_};
    }
    Iterator end() { return Iterator{this, 0}; }
    // Starts the clock on the first call. With a count of 3 it gives true three times, and the
    // fourth call stops the clock.
    bool KeepRunning() {
        if (!started_) Start();
        if (done_ < max_iterations_) {
            ++done_;
            return true;
        }
        Stop();
        return false;
    }

    IterationCount iterations() const { return max_iterations_; }
    void SetBytesProcessed(std::int64_t bytes) { bytes_ = bytes; }
    void SetItemsProcessed(std::int64_t items) { items_ = items; }
    void SetLabel(const std::string& label) { label_ = label; }
    // Called before the loop, this makes it run zero times. A range-for already under way holds
    // its own count in the Iterator, so the body must leave it itself. The runner recognises
    // failure by a message that is not empty.
    void SkipWithError(const char* message) {
        error_ = message;
        max_iterations_ = 0;
    }
    // The main clock runs on during a pause. ResumeTiming adds the gap to paused_, which Seconds()
    // subtracts, so each pause needs its resume before the loop ends.
    void PauseTiming() { pause_start_ = Clock::now(); }
    void ResumeTiming() { paused_ += Clock::now() - pause_start_; }
    std::map<std::string, double> counters;

    // For the runner.
    double Seconds() const { return std::chrono::duration<double>(elapsed_ - paused_).count(); }
    std::int64_t bytes() const { return bytes_; }
    const std::string& error() const { return error_; }
    const std::string& label() const { return label_; }

private:
    void Start() {
        started_ = true;
        start_ = Clock::now();
    }
    void Stop() {
        // Only the first stop counts; testing the finished loop again does not lengthen the time.
        if (!stopped_) elapsed_ = Clock::now() - start_;
        stopped_ = true;
    }
    IterationCount max_iterations_;
    IterationCount done_ = 0;
    bool started_ = false;
    bool stopped_ = false;
    Clock::time_point start_;
    Clock::time_point pause_start_;
    Clock::duration elapsed_{};
    Clock::duration paused_{};
    std::int64_t bytes_ = 0;
    std::int64_t items_ = 0;
    std::string label_;
    std::string error_;
};

namespace internal {

// A registered benchmark and its settings. The setters return this, so they can be chained on the
// pointer that RegisterBenchmark gives.
class Benchmark {
public:
    Benchmark(std::string name, std::function<void(State&)> function)
        : name_(std::move(name)), function_(std::move(function)) {}
    Benchmark* Unit(TimeUnit unit) {
        unit_ = unit;
        return this;
    }
    Benchmark* MinTime(double seconds) {
        min_time_ = seconds;
        return this;
    }
    // A count above zero replaces the search for a long enough run: the runner does a single run
    // of exactly this many iterations.
    Benchmark* Iterations(IterationCount count) {
        iterations_ = count;
        return this;
    }
    // Nothing to switch, since State measures with the steady clock, which is elapsed time
    // already.
    Benchmark* UseRealTime() { return this; }

    std::string name_;
    std::function<void(State&)> function_;
    TimeUnit unit_ = kNanosecond;
    // Zero means not set: the runner then takes the global minimum time.
    double min_time_ = 0;
    IterationCount iterations_ = 0;
};

// Owns the benchmarks in registration order, which is also the running order. Holding them by
// unique_ptr keeps the returned pointers valid when the vector grows.
inline std::vector<std::unique_ptr<Benchmark>>& Registry() {
    static std::vector<std::unique_ptr<Benchmark>> benchmarks;
    return benchmarks;
}
inline std::string& Filter() {
    // As a regular expression, "." matches every name that is not empty, so by default nothing is
    // filtered out.
    static std::string filter = ".";
    return filter;
}
inline double& MinTime() {
    static double seconds = 0.5;
    return seconds;
}
inline int& Repetitions() {
    static int repetitions = 1;
    return repetitions;
}

inline double UnitsPerSecond(TimeUnit unit) {
    switch (unit) {
        case kSecond: return 1;
        case kMillisecond: return 1e3;
        case kMicrosecond: return 1e6;
        default: return 1e9;
    }
}
inline const char* UnitName(TimeUnit unit) {
    switch (unit) {
        case kSecond: return "s";
        case kMillisecond: return "ms";
        case kMicrosecond: return "us";
        default: return "ns";
    }
}

}  // namespace internal

// One measured benchmark as a reporter sees it.
struct Run {
    enum RunType { RT_Iteration, RT_Aggregate };
    RunType run_type = RT_Iteration;
    std::string name;
    IterationCount iterations = 0;
    // The time of the whole run, not of one iteration.
    double real_seconds = 0;
    TimeUnit time_unit = kNanosecond;
    double bytes_per_second = 0;
    std::map<std::string, double> counters;
    std::string report_label;
    bool error_occurred = false;
    std::string error_message;

    const std::string& benchmark_name() const { return name; }
    // Time per iteration in the benchmark's unit.
    double GetAdjustedRealTime() const {
        // For example, 0.6 s over 300 iterations in milliseconds is 0.6 / 300 * 1e3 = 2. A run
        // that failed has 0 iterations and gives 0 instead of dividing by it.
        return iterations ? real_seconds / static_cast<double>(iterations) * internal::UnitsPerSecond(time_unit) : 0;
    }
    // CPU time is not measured apart; reporters that ask for it get the elapsed time.
    double GetAdjustedCPUTime() const { return GetAdjustedRealTime(); }
};

// The runner calls ReportContext once, ReportRuns after each finished benchmark with a single Run,
// and Finalize at the end. It ignores what ReportContext returns.
class BenchmarkReporter {
public:
    using Run = benchmark::Run;
    struct Context {};
    virtual ~BenchmarkReporter() = default;
    virtual bool ReportContext(const Context&) { return true; }
    virtual void ReportRuns(const std::vector<Run>& runs) = 0;
    virtual void Finalize() {}
};

class ConsoleReporter : public BenchmarkReporter {
public:
    bool ReportContext(const Context&) override {
        std::printf("%-44s %14s %12s  %s\n", "Benchmark", "Time", "Iterations", "UserCounters...");
        return true;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                std::printf("%-44s ERROR: %s\n", run.name.c_str(), run.error_message.c_str());
                continue;
            }
            std::printf("%-44s %11.3f %-2s %12lld", run.name.c_str(), run.GetAdjustedRealTime(),
                        internal::UnitName(run.time_unit), static_cast<long long>(run.iterations));
            // The rate stays 0 unless the benchmark called SetBytesProcessed. M is 2^20 here:
            // 524288000 bytes per second prints as 500.0M/s.
            if (run.bytes_per_second > 0) std::printf(" bytes_per_second=%.1fM/s", run.bytes_per_second / 1048576.0);
            for (const auto& counter : run.counters) std::printf(" %s=%g", counter.first.c_str(), counter.second);
            if (!run.report_label.empty()) std::printf(" %s", run.report_label.c_str());
            std::printf("\n");
        }
        // Shows each result at once even when stdout is a pipe or a file, which is normally
        // buffered in blocks.
        std::fflush(stdout);
    }
};

template <class Function, class... Arguments>
internal::Benchmark* RegisterBenchmark(const char* name, Function&& function, Arguments&&... arguments) {
    // Captures by copy, because the benchmark runs long after the registering call has returned.
    // The lambda is not mutable, so the function must be callable as const; anything captured
    // pointers refer to must live until the run.
    auto bound = [=](State& state) { function(state, arguments...); };
    internal::Registry().push_back(std::make_unique<internal::Benchmark>(name, bound));
    return internal::Registry().back().get();
}
template <class Function, class... Arguments>
internal::Benchmark* RegisterBenchmark(const std::string& name, Function&& function, Arguments&&... arguments) {
    return RegisterBenchmark(name.c_str(), std::forward<Function>(function), std::forward<Arguments>(arguments)...);
}

// Takes --benchmark_filter=REGEX, --benchmark_min_time=SECONDS[s],
// --benchmark_repetitions=N and --benchmark_enable_random_interleaving=...
// (the repetitions interleave anyway) out of the arguments; the others stay.
inline void Initialize(int* argc, char** argv) {
    // Compacts argv in place, keeping the program name. kept never passes i, so no unread argument
    // is overwritten: {prog, --benchmark_filter=text, x} becomes {prog, x} with a count of 2.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--benchmark_filter=", 19) == 0) {
            internal::Filter() = a + 19;
        } else if (std::strncmp(a, "--benchmark_min_time=", 21) == 0) {
            // atof stops at the first character that is not part of a number, so "0.5s" and "0.5"
            // both give 0.5.
            internal::MinTime() = std::atof(a + 21);
        } else if (std::strncmp(a, "--benchmark_repetitions=", 24) == 0) {
            // Zero, negative or unreadable counts become 1, so the list runs at least once.
            internal::Repetitions() = std::atoi(a + 24) > 1 ? std::atoi(a + 24) : 1;
        } else if (std::strncmp(a, "--benchmark_enable_random_interleaving=", 39) == 0) {
            // Repetitions interleave here in any case.
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
}
// Meant for after Initialize, when only arguments it did not take are left; true means there were
// some.
inline bool ReportUnrecognizedArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) std::fprintf(stderr, "unrecognized argument: %s\n", argv[i]);
    return argc > 1;
}
inline void Shutdown() {}

inline std::size_t RunSpecifiedBenchmarks(BenchmarkReporter* reporter) {
    // An invalid pattern throws std::regex_error here, before the reporter is called.
    const std::regex filter(internal::Filter());
    reporter->ReportContext(BenchmarkReporter::Context{});
    std::size_t count = 0;
    for (int repetition = 0; repetition < internal::Repetitions(); ++repetition) {
        for (const auto& benchmark : internal::Registry()) {
            // The pattern may match anywhere in the name: "text" selects "inflate/text/zlib".
            if (!std::regex_search(benchmark->name_, filter)) continue;
            const double min_time = benchmark->min_time_ > 0 ? benchmark->min_time_ : internal::MinTime();
            IterationCount iterations = benchmark->iterations_ > 0 ? benchmark->iterations_ : 1;
            Run run;
            run.name = benchmark->name_;
            run.time_unit = benchmark->unit_;
            for (;;) {
                // Each attempt gets a fresh State and calls the whole function again, so counters,
                // label and paused time of a too short run are dropped.
                State state(iterations);
                benchmark->function_(state);
                if (!state.error().empty()) {
                    run.error_occurred = true;
                    run.error_message = state.error();
                    break;
                }
                const double seconds = state.Seconds();
                // The limit of 2^40 iterations ends the search even when the measured time stays
                // near zero.
                if (benchmark->iterations_ > 0 || seconds >= min_time || iterations >= (IterationCount{1} << 40)) {
                    run.iterations = iterations;
                    run.real_seconds = seconds;
                    run.bytes_per_second = seconds > 0 ? static_cast<double>(state.bytes()) / seconds : 0;
                    run.counters = state.counters;
                    run.report_label = state.label();
                    break;
                }
                // Aim at the minimum time from what this run took, at most ten times more.
                double factor = seconds > 0 ? min_time * 1.4 / seconds : 10;
                // With a minimum of 0.5 s, a run of 0.1 s gives 0.7 / 0.1 = 7, while one of 0.001
                // s gives 700 and is cut to 10.
                if (factor > 10) factor = 10;
                // The floor guarantees progress: after 0.4 s the factor is 1.75, and one iteration
                // times 1.75 would truncate back to 1 and repeat forever.
                if (factor < 2) factor = 2;
                iterations = static_cast<IterationCount>(static_cast<double>(iterations) * factor);
            }
            reporter->ReportRuns({run});
            // Counts each repetition separately, and failed benchmarks too.
            ++count;
        }
    }
    reporter->Finalize();
    return count;
}
inline std::size_t RunSpecifiedBenchmarks() {
    ConsoleReporter reporter;
    return RunSpecifiedBenchmarks(&reporter);
}

}  // namespace benchmark
