// Draw counts of the pool and of the layouts with the real generator.
// Usage: stimuli_draw_figures [examinations]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "stimuli/number_pool.h"
#include "stimuli/random_source.h"
#include "stimuli/set_preparation.h"
#include "support/scripted_clock.h"

namespace {

// Passes each request on to the Mersenne Twister source and counts the calls to Below(). Seed() is
// passed on uncounted, so reseeding does not change the figures.
class CountingSource final : public telvor::RandomSource {
public:
    void Seed(std::uint64_t seed) override { inner_.Seed(seed); }
    std::uint32_t Below(std::uint32_t n) override {
        ++draws;
        return inner_.Below(n);
    }
    // Public because main() zeroes it before each measured step and reads it straight after.
    long draws = 0;

private:
    telvor::Mt19937Source inner_;
};

} // namespace

int main(int argc, char** argv) {
    const long exams = argc > 1 ? std::atol(argv[1]) : 20000;
    CountingSource random;
    telvor::testing::ScriptedClock clock;
    telvor::TestRecord record;
    long poolDraws = 0;
    long layoutDraws = 0;
    long layouts = 0;
    long restarted = 0;
    long maxLayoutDraws = 0;
    for (long e = 0; e < exams; ++e) {
        // Zeroed here and again before each layout, so that the draws of the pool and those of the
        // layouts go into separate totals.
        random.draws = 0;
        telvor::FillNumberPool(record, random, clock);
        poolDraws += random.draws;
        for (int n = 1; n <= telvor::kSets; ++n) {
            random.draws = 0;
            telvor::PrepareSet(record, random, n);
            layoutDraws += random.draws;
            // position 1 plus at most 1000 counted draws when no restart happened
            restarted += random.draws > 1001 ? 1 : 0;
            // Keeps the worst single layout, which the average per layout would hide.
            maxLayoutDraws = random.draws > maxLayoutDraws ? random.draws : maxLayoutDraws;
            // Divides both layout figures below; it ends at exams times kSets.
            ++layouts;
        }
        // The next pool is filled with the clock 1 ms further on; a ScriptedClock does not move by
        // itself.
        clock.Advance(std::chrono::milliseconds(1));
    }
    std::printf("examinations            %ld\n", exams);
    std::printf("draws per pool          %.1f (90 x H(72) = 437.1)\n",
                static_cast<double>(poolDraws) / static_cast<double>(exams));
    std::printf("draws per layout        %.1f\n",
                static_cast<double>(layoutDraws) / static_cast<double>(layouts));
    std::printf("layouts with a restart  %.2f %%\n",
                100.0 * static_cast<double>(restarted) / static_cast<double>(layouts));
    std::printf("most draws in a layout  %ld\n", maxLayoutDraws);
    return 0;
}
