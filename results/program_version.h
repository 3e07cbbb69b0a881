#pragma once
// The version of this build, as the results it writes record it.

namespace telvor {

inline constexpr const char* kProgramName = "TELVOR-Quent";

// "2.1.0": the project's version at build time.
const char* ProgramVersion();

} // namespace telvor
