/*
 * Checks the password hash functions and the gate that decides whether a user and password open
 * the settings. A gate is built from a user, a hash and an optional settings problem, the first
 * two of which may be absent. Fault tells why it is shut, Check answers an attempt, and
 * CheckIsSlow tells beforehand whether an answer takes a hash computation. The tests share the
 * hash made by HashOfSecret, so one that needs a different hash edits a copy.
 */
#include "results/storage/settings_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/storage/password_hash.h"
#include "support/case_name.h"

namespace telvor {
namespace {

// One hash for the whole suite: each costs a fraction of a second by design.
const std::string& HashOfSecret() {
    // Made on the first call and kept, so the tests can run in any order or alone.
    static const std::string hash = HashPassword("Секрет 42").value();
    return hash;
}

TEST(PasswordHash, IsAnArgon2idStringThatVerifiesOnlyItsPassword) {
    const std::string& hash = HashOfSecret();
    EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
    EXPECT_EQ(hash.find("Секрет"), std::string::npos);
    EXPECT_TRUE(IsWellFormedPasswordHash(hash));
    EXPECT_TRUE(VerifyPassword(hash, "Секрет 42"));
    // A password that is merely the beginning of the right one must fail too.
    EXPECT_FALSE(VerifyPassword(hash, "Секрет 4"));
    EXPECT_FALSE(VerifyPassword(hash, ""));
    // Salted: the same password never gives the same string twice.
    EXPECT_NE(HashPassword("Секрет 42").value(), hash);
}

TEST(PasswordHash, MalformedStringsAreRecognised) {
    const std::string& good = HashOfSecret();
    // The five strings are plain text, a bare prefix, a hash cut short, a long run of one letter,
    // and a hash with a letter inside its memory number. In the last, position 20 of the good hash
    // falls within 65536, so m=65536 turns into m=x36 and the rest stays as it was.
    for (const std::string& bad :
         {std::string("plain password"), std::string("$argon2id$"), good.substr(0, 20), std::string(200, 'a'),
          "$argon2id$v=19$m=x" + good.substr(20)}) {
        EXPECT_FALSE(IsWellFormedPasswordHash(bad)) << bad;
        EXPECT_FALSE(VerifyPassword(bad, "Секрет 42")) << bad;
    }
}

struct Attempt {
    const char* label;
    std::string user;
    std::string password;
    bool opens;
};

class GateWithPasswordTest : public ::testing::TestWithParam<Attempt> {};

TEST_P(GateWithPasswordTest, OpensOnlyForTheUserAndPassword) {
    SettingsGate gate({"Оператор", HashOfSecret(), std::nullopt});
    // With no fault reported, a false from Check below comes from comparing the attempt and not
    // from a gate that is shut.
    EXPECT_EQ(gate.Fault(), std::nullopt);
    EXPECT_EQ(gate.Check(GetParam().user, GetParam().password), GetParam().opens);
}

// The wrong password and the wrong user differ from the right ones in the case of the first letter
// alone, and the trailing space is not trimmed: both are compared exactly.
INSTANTIATE_TEST_SUITE_P(Attempts, GateWithPasswordTest,
                         ::testing::Values(Attempt{"right", "Оператор", "Секрет 42", true},
                                           Attempt{"wrong_password", "Оператор", "секрет 42", false},
                                           Attempt{"empty_password", "Оператор", "", false},
                                           Attempt{"wrong_user", "оператор", "Секрет 42", false},
                                           Attempt{"trailing_space", "Оператор ", "Секрет 42", false},
                                           Attempt{"both_empty", "", "", false}),
                         [](const auto& p) { return std::string(p.param.label); });

// An empty hash that is present stands for an empty password. It is not the same as an absent one,
// which shuts the gate when a user is given.
TEST(SettingsGate, WithoutAHashThePasswordIsEmpty) {
    SettingsGate gate({"", "", std::nullopt});
    EXPECT_TRUE(gate.Check("", ""));
    EXPECT_FALSE(gate.Check("", " "));
    EXPECT_FALSE(gate.Check("x", ""));
}

TEST(SettingsGate, AMalformedHashShutsTheGateAndSaysSo) {
    SettingsGate gate({"", "$argon2id$broken", std::nullopt});
    EXPECT_EQ(gate.Fault(), (GateFault{GateFault::Kind::BadHash, {}}));
    EXPECT_FALSE(gate.Check("", ""));
    // The stored text must not serve as a password when it cannot be read as a hash.
    EXPECT_FALSE(gate.Check("", "$argon2id$broken"));
}

TEST(SettingsGate, UnreadableSettingsShutTheGateEvenForTheRightPassword) {
    const SettingsProblem unreadable{SettingsProblem::Kind::Unreadable, "/home/x/t.ini", {}, {}};
    // User and hash are both good here, so the settings problem alone is what shuts the gate.
    SettingsGate gate({"Оператор", HashOfSecret(), unreadable});
    EXPECT_EQ(gate.Fault(), (GateFault{GateFault::Kind::Settings, unreadable}));
    EXPECT_FALSE(gate.Check("Оператор", "Секрет 42"));
    EXPECT_FALSE(gate.Check("", ""));
}

struct CostCase {
    const char* name;
    std::string cost; // in place of the standard "m=65536,t=2,p=1"
    bool wellFormed;
};

class HashCostTest : public ::testing::TestWithParam<CostCase> {};

// Refused without computing anything: a bad cost is told at once, not after hours.
TEST_P(HashCostTest, CostsBeyondTheSensitiveLimitsAreMalformed) {
    // A copy, because the shared hash must stay as it is for the other tests.
    std::string hash = HashOfSecret();
    const std::string standard = "m=65536,t=2,p=1";
    // Were the default cost to change, find would give npos and replace would throw; this stops
    // first and shows the hash.
    ASSERT_NE(hash.find(standard), std::string::npos) << hash;
    // The salt and the digest stay those of the standard cost. With another valid cost the string
    // is well formed but no longer matches the password, which is why Check is called below for
    // the malformed ones alone.
    hash.replace(hash.find(standard), standard.size(), GetParam().cost);
    EXPECT_EQ(IsWellFormedPasswordHash(hash), GetParam().wellFormed) << hash;
    SettingsGate gate({"Оператор", hash, std::nullopt});
    EXPECT_EQ(gate.Fault().has_value(), !GetParam().wellFormed);
    EXPECT_EQ(gate.CheckIsSlow(), GetParam().wellFormed);
    if (!GetParam().wellFormed) {
        EXPECT_FALSE(gate.Check("Оператор", "Секрет 42"));
    }
}

// Accepted are 1 to 4 passes, 1 to 8 lanes and up to 1048576 KiB of memory, with at least 8 KiB
// for each lane: m=64 is enough for p=8 and m=32 is not. A number too long for 64 bits must be
// refused rather than wrap into range. The parameters must come in the order m, t, p and hold
// digits without a sign.
INSTANTIATE_TEST_SUITE_P(
    Costs, HashCostTest,
    ::testing::Values(
        CostCase{"standard", "m=65536,t=2,p=1", true},
        CostCase{"sensitive_limits", "m=1048576,t=4,p=1", true}, CostCase{"least", "m=8,t=1,p=1", true},
        CostCase{"eight_lanes", "m=64,t=1,p=8", true}, CostCase{"passes_beyond", "m=65536,t=5,p=1", false},
        CostCase{"passes_absurd", "m=8,t=4294967295,p=1", false},
        CostCase{"passes_overflowing", "m=8,t=99999999999999999999,p=1", false},
        CostCase{"no_passes", "m=65536,t=0,p=1", false},
        CostCase{"memory_beyond", "m=1048577,t=2,p=1", false},
        CostCase{"four_gigabytes", "m=4194304,t=2,p=1", false},
        CostCase{"memory_too_small", "m=7,t=2,p=1", false},
        CostCase{"memory_short_of_the_lanes", "m=32,t=2,p=8", false},
        CostCase{"no_lanes", "m=65536,t=2,p=0", false}, CostCase{"lanes_beyond", "m=65536,t=2,p=9", false},
        CostCase{"reordered", "t=2,m=65536,p=1", false}, CostCase{"signed", "m=+65536,t=2,p=1", false}),
    testing::CaseName());

TEST(PasswordHash, TheCostIsReadFromTheHeader) {
    const std::optional<PasswordHashCost> cost = PasswordHashCostOf(HashOfSecret());
    ASSERT_TRUE(cost.has_value());
    EXPECT_EQ(cost->memoryKiB, 65536u);
    EXPECT_EQ(cost->passes, 2u);
    EXPECT_EQ(cost->lanes, 1u);
    // The same parameters under the argon2i name give no cost: the variant is part of what is
    // recognised.
    EXPECT_EQ(PasswordHashCostOf("$argon2i$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"), std::nullopt);
}

// An absent key is std::nullopt and an empty one is "", which counts as given. So an empty user
// without a hash is as much a fault as a named one.
TEST(SettingsGate, OneKeyOfThePairWithoutTheOtherShutsTheGate) {
    const struct {
        OperatorCredentials credentials;
        GateFault::Kind told;
    } cases[] = {
        {{"Оператор", std::nullopt, std::nullopt}, GateFault::Kind::UserWithoutHash},
        {{"", std::nullopt, std::nullopt}, GateFault::Kind::UserWithoutHash},
        {{std::nullopt, HashOfSecret(), std::nullopt}, GateFault::Kind::HashWithoutUser},
        {{std::nullopt, "", std::nullopt}, GateFault::Kind::HashWithoutUser},
    };
    for (const auto& c : cases) {
        SettingsGate gate(c.credentials);
        EXPECT_EQ(gate.Fault(), (GateFault{c.told, {}}));
        // Both users are tried with both passwords, so the pair that would open a complete gate is
        // among the attempts.
        for (const char* password : {"", "Секрет 42"}) {
            EXPECT_FALSE(gate.Check("", password));
            EXPECT_FALSE(gate.Check("Оператор", password));
        }
    }
    // Neither: the method's empty user and password.
    SettingsGate defaults({std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(defaults.Fault(), std::nullopt);
    // With no hash there is nothing to compute, so the answer comes at once.
    EXPECT_FALSE(defaults.CheckIsSlow());
    EXPECT_TRUE(defaults.Check("", ""));
    EXPECT_FALSE(defaults.Check("", "x"));
}

// The gate the entry screen takes says its fault in the words it is given, and says nothing
// while it works.
TEST(SettingsGate, TheEntryScreensGateSaysItsFaultInTheWordsGiven) {
    // Declared before the lambda that holds it by reference, so that it outlives the lambda and
    // both gates.
    std::vector<GateFault> worded;
    const GateFaultWords words = [&worded](const GateFault& fault) {
        worded.push_back(fault);
        return std::string("the entry is closed");
    };
    const auto shut = CreateSettingsGate({"Оператор", std::nullopt, std::nullopt}, words);
    EXPECT_EQ(shut->Problem(), "the entry is closed");
    EXPECT_EQ(worded, (std::vector<GateFault>{GateFault{GateFault::Kind::UserWithoutHash, {}}}));
    EXPECT_FALSE(shut->Check("Оператор", ""));
    // A shut gate refuses without computing a hash, even when a user is configured.
    EXPECT_FALSE(shut->CheckIsSlow());
    const auto open = CreateSettingsGate({"Оператор", HashOfSecret(), std::nullopt}, words);
    EXPECT_EQ(open->Problem(), std::nullopt);
    EXPECT_TRUE(open->CheckIsSlow());
    EXPECT_TRUE(open->Check("Оператор", "Секрет 42"));
    EXPECT_FALSE(open->Check("Оператор", "Секрет 4"));
    // Still the one call made for the shut gate: the working gate asked for no words.
    EXPECT_EQ(worded.size(), 1u);
}

} // namespace
} // namespace telvor
