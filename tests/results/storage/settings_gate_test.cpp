#include "results/storage/settings_gate.h"

#include <gtest/gtest.h>

#include "results/storage/password_hash.h"

namespace telvor {
namespace {

// One hash for the whole suite: each costs a fraction of a second by design.
const std::string& HashOfSecret() {
    static const std::string hash = HashPassword("Секрет 42").value();
    return hash;
}

TEST(PasswordHash, IsAnArgon2idStringThatVerifiesOnlyItsPassword) {
    const std::string& hash = HashOfSecret();
    EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
    EXPECT_EQ(hash.find("Секрет"), std::string::npos);
    EXPECT_TRUE(IsWellFormedPasswordHash(hash));
    EXPECT_TRUE(VerifyPassword(hash, "Секрет 42"));
    EXPECT_FALSE(VerifyPassword(hash, "Секрет 4"));
    EXPECT_FALSE(VerifyPassword(hash, ""));
    // Salted: the same password never gives the same string twice.
    EXPECT_NE(HashPassword("Секрет 42").value(), hash);
}

TEST(PasswordHash, MalformedStringsAreRecognised) {
    const std::string& good = HashOfSecret();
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
    EXPECT_EQ(gate.Problem(), std::nullopt);
    EXPECT_EQ(gate.Check(GetParam().user, GetParam().password), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(Attempts, GateWithPasswordTest,
                         ::testing::Values(Attempt{"right", "Оператор", "Секрет 42", true},
                                           Attempt{"wrong_password", "Оператор", "секрет 42", false},
                                           Attempt{"empty_password", "Оператор", "", false},
                                           Attempt{"wrong_user", "оператор", "Секрет 42", false},
                                           Attempt{"trailing_space", "Оператор ", "Секрет 42", false},
                                           Attempt{"both_empty", "", "", false}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(SettingsGate, WithoutAHashThePasswordIsEmpty) {
    SettingsGate gate({"", "", std::nullopt});
    EXPECT_TRUE(gate.Check("", ""));
    EXPECT_FALSE(gate.Check("", " "));
    EXPECT_FALSE(gate.Check("x", ""));
}

TEST(SettingsGate, AMalformedHashShutsTheGateAndSaysSo) {
    SettingsGate gate({"", "$argon2id$broken", std::nullopt});
    ASSERT_TRUE(gate.Problem().has_value());
    EXPECT_NE(gate.Problem()->find("OperatorPasswordHash"), std::string::npos);
    EXPECT_FALSE(gate.Check("", ""));
    EXPECT_FALSE(gate.Check("", "$argon2id$broken"));
}

TEST(SettingsGate, UnreadableSettingsShutTheGateEvenForTheRightPassword) {
    SettingsGate gate({"Оператор", HashOfSecret(), std::string("Файл настроек не читается.")});
    ASSERT_TRUE(gate.Problem().has_value());
    EXPECT_TRUE(gate.Problem()->starts_with("Файл настроек не читается."));
    EXPECT_FALSE(gate.Check("Оператор", "Секрет 42"));
    EXPECT_FALSE(gate.Check("", ""));
}

} // namespace
} // namespace telvor
