#pragma once
// Test names for the cases of a parameter table: each case's `name` field.

#include <string>

#include <gtest/gtest.h>

namespace telvor::testing {

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

} // namespace telvor::testing
