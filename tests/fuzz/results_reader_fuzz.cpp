// The results reader on any bytes: it never crashes, reads no byte it does not
// own, gives a short printable message for what it refuses, and what it accepts
// it writes back and reads again unchanged, and the lab's writers take whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "lab_writers.h"
#include "results/results_file.h"

namespace {

bool Printable(const std::string& text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const telvor::Result<telvor::ExaminationData> read = telvor::ReadResultsJson(text);
    if (!read) {
        const telvor::Problem& error = read.problem();
        if (error.code != telvor::ProblemCode::BadData || error.where.size() > 256 ||
            error.detail.size() > 512 || !Printable(error.where) || !Printable(error.detail)) {
            std::abort();
        }
        return 0;
    }
    const telvor::ExaminationData& data = *read;
    const telvor::Result<telvor::ExaminationData> again =
        telvor::ReadResultsJson(telvor::WriteResultsJson(data));
    if (!again || !(*again == data)) {
        std::abort();
    }
    telvor::fuzz::CheckLabWriters(data);
    return 0;
}
