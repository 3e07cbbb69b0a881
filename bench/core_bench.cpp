// Per-call cost of drawing the pool and the layouts, beside a Fisher-Yates
// shuffle of the same 72 numbers with the same generator and the same seeding.
// Usage: telvor_bench_core [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "stimuli/number_pool.h"
#include "stimuli/random_source.h"
#include "stimuli/set_preparation.h"

namespace {

using telvor::kPoolSize;

// The 72 eligible numbers in ascending order: what a shuffle starts from.
std::vector<std::uint8_t> EligibleNumbers() {
    // Ninety two-digit candidates go in and IsEligibleNumber decides which stay; the bound of 99
    // is also why the narrowing to a byte loses nothing.
    std::vector<std::uint8_t> numbers;
    for (int v = 10; v <= 99; ++v) {
        if (telvor::IsEligibleNumber(v)) {
            numbers.push_back(static_cast<std::uint8_t>(v));
        }
    }
    return numbers;
}

// The reference: 71 draws, each placing one number.
void FisherYates(std::vector<std::uint8_t>& numbers, telvor::RandomSource& random) {
    // Fills the places from the last down to place 1. With 72 numbers i starts at 71 and j is
    // drawn below 72, so a number may also stay where it is; without the + 1 some orders could not
    // come up. Place 0 takes what is left. The vector must not be empty, or size() - 1 wraps
    // round.
    for (std::uint32_t i = static_cast<std::uint32_t>(numbers.size()) - 1; i > 0; --i) {
        const std::uint32_t j = telvor::RandomBelow(random, i + 1);
        std::swap(numbers[i], numbers[j]);
    }
}

// Passes the calls on to a real generator and counts the draws on the way, so the numbers drawn
// are those the bare generator would give. CountDraws uses it after the timed runs, which keeps
// the counting out of their figures.
class CountingSource final : public telvor::RandomSource {
public:
    void Seed(std::uint64_t seed) override { inner_.Seed(seed); }
    std::uint32_t Below(std::uint32_t n) override {
        ++draws;
        return inner_.Below(n);
    }
    // Grows until the caller sets it back to zero; Seed() leaves it alone.
    std::int64_t draws = 0;

private:
    telvor::Mt19937Source inner_;
};

// Record, generator and clock are built before the loop, so the time is that of the fill itself,
// repeated into the same record.
void BM_FillNumberPool(benchmark::State& state) {
    telvor::TestRecord record;
    telvor::Mt19937Source random;
    telvor::SystemClock clock;
    for (auto _ : state) {
        telvor::FillNumberPool(record, random, clock);
        // This and the next line make the compiler treat the pool as read by someone, so that it
        // cannot drop the writes whose results nobody uses.
        benchmark::DoNotOptimize(record.NumberPool.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillNumberPool);

void BM_PrepareSet(benchmark::State& state) {
    telvor::TestRecord record;
    telvor::Mt19937Source random;
    telvor::SystemClock clock;
    // One pool is drawn outside the timed loop; the layouts timed below come from it.
    telvor::FillNumberPool(record, random, clock);
    int n = 1;
    for (auto _ : state) {
        telvor::SetTexts texts = telvor::PrepareSet(record, random, n);
        benchmark::DoNotOptimize(texts);
        // Runs through 1 to kSets and starts again, so the figure is an average over the sets and
        // not the cost of one of them.
        n = n == telvor::kSets ? 1 : n + 1;
    }
}
BENCHMARK(BM_PrepareSet);

// Seeded from the clock once per call, as FillNumberPool is.
void BM_FisherYates72(benchmark::State& state) {
    // The order is not restored between passes: a shuffle starts from what the last one left, and
    // does the same number of draws and swaps whatever it finds.
    std::vector<std::uint8_t> numbers = EligibleNumbers();
    telvor::Mt19937Source random;
    telvor::SystemClock clock;
    for (auto _ : state) {
        telvor::SeedRandomFromClock(random, clock);
        FisherYates(numbers, random);
        benchmark::DoNotOptimize(numbers.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FisherYates72);

// Not seeded, as PrepareSet is not.
void BM_FisherYates72Unseeded(benchmark::State& state) {
    std::vector<std::uint8_t> numbers = EligibleNumbers();
    telvor::Mt19937Source random;
    telvor::SystemClock clock;
    // Seeding once before the loop keeps its cost out of the figure; the generator then simply
    // runs on.
    telvor::SeedRandomFromClock(random, clock);
    for (auto _ : state) {
        FisherYates(numbers, random);
        benchmark::DoNotOptimize(numbers.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FisherYates72Unseeded);

// The share of the seeding (clock reading and generator set-up) in each of the above.
void BM_SeedRandomFromClock(benchmark::State& state) {
    telvor::Mt19937Source random;
    telvor::SystemClock clock;
    for (auto _ : state) {
        telvor::SeedRandomFromClock(random, clock);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SeedRandomFromClock);

// Keeps the median (or the single run) of every benchmark, in nanoseconds of real time.
class CollectingReporter final : public benchmark::ConsoleReporter {
public:
    // Asks for the tabular layout alone, which leaves out the colours of the default.
    CollectingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With five repetitions the runs themselves are passed over and the "median" aggregate
            // is kept. With --benchmark_repetitions=1 there is no aggregate, and the one run
            // counts instead.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || !(single || median)) {
                continue;
            }
            // The library gives the time per iteration in the run's own unit: 2.5 in microseconds
            // becomes 2500.
            const double ns = run.GetAdjustedRealTime() * NanosecondsPer(run.time_unit);
            // Keyed by the bare function name, without the aggregate's suffix, since that is what
            // PrintRatio looks up.
            nanoseconds[run.run_name.function_name] = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> nanoseconds;

private:
    static double NanosecondsPer(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1.0;
        case benchmark::kMicrosecond:
            return 1e3;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kSecond:
            return 1e9;
        }
        return 1.0;
    }
};

struct DrawCounts {
    double perPool = 0;
    double perLayout = 0;
};

// A new millisecond at every reading: calls made within one millisecond of the real
// clock would share a seed and repeat each other's draws.
class SteppingClock final : public telvor::Clock {
public:
    // Shows the count without moving it; the step is in LocalNow().
    telvor::ClockTime Monotonic() override { return telvor::ClockTime(std::chrono::milliseconds(ms_)); }
    telvor::LocalDateTime LocalNow() override {
        ++ms_;
        telvor::LocalDateTime t;
        t.year = 2024;
        t.month = 12;
        t.day = 21;
        // Splits the count into a time of day: 61,001 gives minute 1, second 1, millisecond 1. The
        // date stands still, so a time comes back after 86,400,000 readings.
        t.hour = static_cast<int>(ms_ / 3'600'000 % 24);
        t.minute = static_cast<int>(ms_ / 60'000 % 60);
        t.second = static_cast<int>(ms_ / 1000 % 60);
        t.millisecond = static_cast<int>(ms_ % 1000);
        return t;
    }

private:
    std::int64_t ms_ = 0;
};

DrawCounts CountDraws(int examinations) {
    CountingSource random;
    SteppingClock clock;
    telvor::TestRecord record;
    std::int64_t poolDraws = 0;
    std::int64_t layoutDraws = 0;
    for (int e = 0; e < examinations; ++e) {
        random.draws = 0;
        telvor::FillNumberPool(record, random, clock);
        poolDraws += random.draws;
        // Back to zero between the two parts, so the pool's draws are not counted among those of
        // the layouts.
        random.draws = 0;
        for (int n = 1; n <= telvor::kSets; ++n) {
            benchmark::DoNotOptimize(telvor::PrepareSet(record, random, n));
        }
        layoutDraws += random.draws;
    }
    return {static_cast<double>(poolDraws) / examinations,
            static_cast<double>(layoutDraws) / (examinations * telvor::kSets)};
}

void PrintRatio(const CollectingReporter& reporter, const char* name, const char* reference) {
    const auto it = reporter.nanoseconds.find(name);
    const auto ref = reporter.nanoseconds.find(reference);
    // A benchmark left out by --benchmark_filter, or one that failed, has no entry; its ratio is
    // then skipped and the others still print.
    if (it == reporter.nanoseconds.end() || ref == reporter.nanoseconds.end() || ref->second <= 0) {
        return;
    }
    std::printf("  %-24s %9.0f ns per call  %6.2f x %s\n", name, it->second, it->second / ref->second,
                reference);
}

} // namespace

int main(int argc, char** argv) {
    // Five repetitions by default so that the ratios rest on medians; flags given on the
    // command line come after these and win.
    std::vector<char*> args{argv[0]};
    // Named strings, because args keeps pointers into their characters until the library has
    // parsed them.
    std::string repetitions = "--benchmark_repetitions=5";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    args.push_back(repetitions.data());
    args.push_back(aggregates.data());
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    // Takes the flags it knows out of args and lowers count, so whatever remains after the
    // program's name is a mistake.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const DrawCounts draws = CountDraws(20000);
    std::printf(
        "\nPer call, real time (the median when repeated), against a Fisher-Yates shuffle of the %d numbers "
        "(%d draws), seeded from the clock or not as the call itself is:\n",
        kPoolSize, kPoolSize - 1);
    PrintRatio(reporter, "BM_FillNumberPool", "BM_FisherYates72");
    PrintRatio(reporter, "BM_SeedRandomFromClock", "BM_FisherYates72");
    PrintRatio(reporter, "BM_PrepareSet", "BM_FisherYates72Unseeded");
    std::printf("  draws per call: FillNumberPool %.1f, PrepareSet %.1f, Fisher-Yates %d\n", draws.perPool,
                draws.perLayout, kPoolSize - 1);
    return 0;
}
