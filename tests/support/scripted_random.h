#pragma once
// A generator whose draws a test lays down in advance.

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

#include "stimuli/random_source.h"

namespace telvor::testing {

class ScriptedRandom final : public RandomSource {
public:
    // Values returned by Below() in order; once used up, `fallback` takes over
    // (nullptr: running out is a test failure, reported by an exception).
    explicit ScriptedRandom(std::vector<std::uint32_t> draws = {}, RandomSource* fallback = nullptr)
        : draws_(draws.begin(), draws.end()), fallback_(fallback) {}

    void Push(std::uint32_t value) { draws_.push_back(value); }
    void Seed(std::uint64_t seed) override {
        seeds.push_back(seed);
        if (fallback_ != nullptr) {
            fallback_->Seed(seed);
        }
    }
    std::uint32_t Below(std::uint32_t n) override {
        bounds.push_back(n);
        if (draws_.empty()) {
            if (fallback_ == nullptr) {
                throw std::runtime_error("scripted draws used up");
            }
            return fallback_->Below(n);
        }
        std::uint32_t v = draws_.front();
        draws_.pop_front();
        if (v >= n) {
            throw std::out_of_range("scripted draw out of range");
        }
        return v;
    }
    std::size_t Remaining() const { return draws_.size(); }

    std::vector<std::uint64_t> seeds;  // every Seed() call
    std::vector<std::uint32_t> bounds; // n of every Below() call

private:
    std::deque<std::uint32_t> draws_;
    RandomSource* fallback_;
};

} // namespace telvor::testing
