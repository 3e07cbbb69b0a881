#pragma once
// The operator's password is kept only as an Argon2id string (libsodium,
// interactive limits); the password itself is never stored.

#include <cstdint>
#include <optional>
#include <string>

#include "base/problem.h"

namespace telvor {

// The Argon2id string of `password`; NoResources when libsodium cannot work (no memory for the hash).
Result<std::string> HashPassword(const std::string& password);

// The cost an Argon2id string asks of each check.
struct PasswordHashCost {
    std::uint64_t memoryKiB = 0; // m
    std::uint64_t passes = 0;    // t
    std::uint64_t lanes = 0;     // p
};

// The cost of "$argon2id$v=19$m=…,t=…,p=…$salt$hash"; nullopt when the string
// has no such header.
std::optional<PasswordHashCost> PasswordHashCostOf(const std::string& hash);

// A string libsodium can check a password against, at a cost within its
// "sensitive" limits (1 GiB, 4 passes) and 1 to 8 lanes: a string asking for
// more would hold every attempt for minutes or hours.
bool IsWellFormedPasswordHash(const std::string& hash);

bool VerifyPassword(const std::string& hash, const std::string& password);

} // namespace telvor
