/*
 * Returns the version text set when compiling, or "unknown" when none was defined.
 */
#include "results/program_version.h"

#ifndef TELVOR_VERSION
#define TELVOR_VERSION "unknown"
#endif

namespace telvor {

const char* ProgramVersion() {
    return TELVOR_VERSION;
}

} // namespace telvor
