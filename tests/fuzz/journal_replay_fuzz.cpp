// The journal replay on any bytes: it never crashes or reads freed memory, and
// whatever it recovers is an examination the results reader takes back whole,
// as the recovery at start-up writes it, and the lab's writers take whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "lab_writers.h"
#include "results/results_file.h"
#include "results/storage/file_exam_recorder.h"
#include "results/storage/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    telvor::Result<telvor::JournalContents> replay = telvor::ReplayJournal(text);
    if (!replay) {
        return 0;
    }
    telvor::JournalContents& contents = *replay;
    if (contents.data.sets.size() > static_cast<std::size_t>(telvor::kSets) || contents.unfinishedSet < 0 ||
        contents.unfinishedSet > telvor::kSets || contents.damagedLines < 0) {
        std::abort();
    }
    contents.data.complete = contents.finished;
    const telvor::FromJournal recovery{!contents.finished && telvor::CompleteFromLastSet(contents.data),
                                       contents.headerDamaged};
    const std::string file =
        telvor::ResultsFileText(contents.data, contents.unfinishedSet, contents.unfinishedClicks, recovery);
    if (!telvor::ReadResultsJson(file)) {
        std::abort();
    }
    telvor::fuzz::CheckLabWriters(telvor::ReadResultsJson(file).value());
    return 0;
}
