/*
 * Turns a password into an Argon2id string and later checks a password against such a string,
 * using libsodium. A stored string passes two gates before any hashing is spent on it: its cost
 * header is parsed here and held to limits, then libsodium is asked whether it can read the whole
 * string. Verification goes through both gates first, so a damaged or too costly string simply
 * fails to match.
 */
#include "results/storage/password_hash.h"

#include <sodium.h>

#include <string_view>

namespace telvor {

namespace {

bool SodiumReady() {
    // The static makes libsodium's initialisation run once, on first use, and keeps its result.
    // sodium_init returns 1 when already initialised, so only a negative value is failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

constexpr std::uint64_t kMaxLanes = 8;

// A decimal number of at most ten digits at text[at]; advances at.
bool Number(const std::string& text, std::size_t& at, std::uint64_t& value) {
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 10) {
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        ++at;
    }
    // An eleventh digit stops the loop but fails here, so a long number is refused rather than cut
    // short. Ten digits always fit in 64 bits.
    return at > start && (at == text.size() || text[at] < '0' || text[at] > '9');
}

bool Literal(const std::string& text, std::size_t& at, std::string_view literal) {
    // `at` moves only past matched text, so it never exceeds the size, where compare would throw.
    if (text.compare(at, literal.size(), literal) != 0) {
        return false;
    }
    at += literal.size();
    return true;
}

} // namespace

std::optional<PasswordHashCost> PasswordHashCostOf(const std::string& hash) {
    PasswordHashCost cost;
    std::size_t at = 0;
    if (!Literal(hash, at, "$argon2id$v=19$m=") || !Number(hash, at, cost.memoryKiB) ||
        !Literal(hash, at, ",t=") || !Number(hash, at, cost.passes) || !Literal(hash, at, ",p=") ||
        !Number(hash, at, cost.lanes) || !Literal(hash, at, "$")) {
        return std::nullopt;
    }
    return cost;
}

Result<std::string> HashPassword(const std::string& password) {
    if (!SodiumReady()) {
        return Problem{ProblemCode::NoResources, "libsodium", "sodium_init failed"};
    }
    char out[crypto_pwhash_STRBYTES];
    // Salt and costs are written into the string itself, so verification needs nothing else
    // stored.
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return Problem{ProblemCode::NoResources, "libsodium", "crypto_pwhash_str failed"};
    }
    return std::string(out);
}

bool IsWellFormedPasswordHash(const std::string& hash) {
    // Shorter than the buffer libsodium reads, so no read runs past the string.
    if (!SodiumReady() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    const std::optional<PasswordHashCost> cost = PasswordHashCostOf(hash);
    // Argon2 needs 8 KiB for each lane: m=8 with p=2 reaches the minimum memory but is refused, as
    // 8 < 16.
    if (!cost || cost->passes < crypto_pwhash_OPSLIMIT_MIN || cost->passes > crypto_pwhash_OPSLIMIT_SENSITIVE ||
        cost->lanes < 1 || cost->lanes > kMaxLanes || cost->memoryKiB < crypto_pwhash_MEMLIMIT_MIN / 1024 ||
        cost->memoryKiB > crypto_pwhash_MEMLIMIT_SENSITIVE / 1024 || cost->memoryKiB < 8 * cost->lanes) {
        return false;
    }
    char buffer[crypto_pwhash_STRBYTES] = {};
    hash.copy(buffer, hash.size());
    // Only -1 means unreadable; 1 means readable at another cost, which is accepted, so strings
    // made with other limits still work.
    return crypto_pwhash_str_needs_rehash(buffer, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
    if (!IsWellFormedPasswordHash(hash)) {
        return false;
    }
    char buffer[crypto_pwhash_STRBYTES] = {};
    hash.copy(buffer, hash.size());
    return crypto_pwhash_str_verify(buffer, password.data(), password.size()) == 0;
}

} // namespace telvor
