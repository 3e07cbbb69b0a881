#include "results/storage/printed_report.h"

#include <fstream>

namespace telvor {

namespace {

// Whether what is at `file` may be replaced: nothing, or a PDF (an earlier printout).
bool MayReplace(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) {
        return true;
    }
    if (!std::filesystem::is_regular_file(status)) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    char head[5] = {};
    return in.read(head, sizeof head) && std::string(head, sizeof head) == "%PDF-";
}

} // namespace

Status WritePrintedReport(const std::filesystem::path& file, std::string_view pdf, unsigned mode,
                          StorageFaults* faults) {
    // A slip of the command line (the results file named twice) must not print over an examination.
    if (!MayReplace(file)) {
        return Problem{ProblemCode::AlreadyExists, PathToUtf8(file), "not a PDF, left as it is"};
    }
    return NamingMissingFolder(WriteFileAtomically(file, pdf, ExistingFile::Replace, mode, faults), file);
}

} // namespace telvor
