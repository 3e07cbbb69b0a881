#pragma once
// telvor-quent --report FILE.json [--encoding utf-8|cp1251]: the report of a
// saved examination, in the regional settings of the environment.

#include <ostream>
#include <string>
#include <vector>

namespace telvor {

// args: the arguments after the program name, as UTF-8, "--report" first (it may be left out).
// Returns the exit status: 0 done, 2 bad arguments or a bad file, 1 the output failed.
// The caller has done setlocale(LC_ALL, "").
int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace telvor
