#pragma once
// The operator's password is kept only as an Argon2id string (libsodium,
// interactive limits); the password itself is never stored.

#include <optional>
#include <string>

namespace telvor {

// nullopt when libsodium cannot work (no memory for the hash).
std::optional<std::string> HashPassword(const std::string& password);

// A string libsodium can check a password against.
bool IsWellFormedPasswordHash(const std::string& hash);

bool VerifyPassword(const std::string& hash, const std::string& password);

} // namespace telvor
