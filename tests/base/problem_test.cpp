/*
 * Checks that a Result is built implicitly from either a value or a Problem and hands back
 * whichever it got, and that a default-constructed Status means success.
 */
#include "base/problem.h"

#include <gtest/gtest.h>

#include <memory>

namespace telvor {
namespace {

Result<int> Half(int n) {
    if (n % 2 != 0) {
        return Problem{ProblemCode::BadData, "n", "odd"};
    }
    return n / 2;
}

TEST(Problem, ResultCarriesEitherTheValueOrTheProblem) {
    auto good = Half(8);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 4);

    auto bad = Half(7);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.problem(), (Problem{ProblemCode::BadData, "n", "odd"}));
}

TEST(Problem, MoveOnlyValuesAndStatus) {
    Result<std::unique_ptr<int>> owned = std::make_unique<int>(5);
    // A unique_ptr cannot be copied, so value() is called on an rvalue and the pointer moves out.
    std::unique_ptr<int> taken = std::move(owned).value();
    EXPECT_EQ(*taken, 5);

    Status done;
    EXPECT_TRUE(done.ok());
    Status failed = Problem{ProblemCode::DiskFull, "/tmp/x", ""};
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.problem().code, ProblemCode::DiskFull);
}

} // namespace
} // namespace telvor
