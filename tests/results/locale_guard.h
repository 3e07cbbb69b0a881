#pragma once
// Runs a test under locales built into LOCPATH by the results_test_locales fixture,
// and puts the C locale back afterwards.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace telvor::testing {

class LocaleTest : public ::testing::Test {
protected:
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    // Every category, or one of them.
    static void Use(const char* name, int category = LC_ALL) {
        ASSERT_NE(std::setlocale(category, name), nullptr)
            << name << " is missing; LOCPATH=" << (std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "");
    }
};

} // namespace telvor::testing
