#include "results/storage/summary_xlsx.h"

#include <xlsxwriter.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <system_error>
#include <utility>
#include <variant>

#include "results/iso_time.h"
#include "results/storage/durable_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace telvor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDateTimeFormat = "yyyy-mm-dd hh:mm:ss.000";
constexpr const char* kIsoSuffix = "_iso";

// Whether what is at `file` may be replaced: nothing, or a workbook (an earlier summary).
bool MayReplace(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) {
        return true;
    }
    const Result<std::string> bytes = ReadRegularFile(file);
    return bytes && bytes->starts_with(std::string_view("PK\x03\x04", 4)) &&
           bytes->find("xl/workbook.xml") != std::string::npos;
}

// A text as the workbook must hold it: "_x0041_" in a cell is the escape of "A" to a
// spreadsheet, so the underscore of such a run is itself escaped ("_x005F_").
std::string WorkbookText(const std::string& text) {
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string held;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && hex(text[i + 2]) &&
            hex(text[i + 3]) && hex(text[i + 4]) && hex(text[i + 5]) && text[i + 6] == '_') {
            held += "_x005F";
        }
        held += text[i];
    }
    return held;
}

// The number formats of the sheet, one per column type and number of places.
class Formats {
public:
    explicit Formats(lxw_workbook* book) : book_(book) {
        header_ = workbook_add_format(book);
        format_set_bold(header_);
        dateTime_ = Numbers(kDateTimeFormat);
    }
    lxw_format* Header() const { return header_; }
    lxw_format* DateTime() const { return dateTime_; }
    lxw_format* Places(int decimals) {
        auto& format = places_[decimals];
        if (format == nullptr) {
            format =
                Numbers(decimals == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0'));
        }
        return format;
    }

private:
    lxw_format* Numbers(const std::string& pattern) {
        lxw_format* format = workbook_add_format(book_);
        format_set_num_format(format, pattern.c_str());
        return format;
    }

    lxw_workbook* book_;
    lxw_format* header_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    std::map<int, lxw_format*> places_;
};

// Writes one row's cells; the first error stays.
class RowWriter {
public:
    RowWriter(lxw_worksheet* sheet, Formats& formats, lxw_row_t row)
        : sheet_(sheet), formats_(formats), row_(row) {}

    void Cell(const SummaryColumn& column, const SummaryCell& cell) {
        std::visit([&](const auto& value) { Write(column, value); }, cell);
        if (column.type == SummaryType::DateTime && std::holds_alternative<std::monostate>(cell)) {
            ++col_; // nor its ISO text
        }
    }
    lxw_error Error() const { return error_; }

private:
    void Write(const SummaryColumn&, std::monostate) { ++col_; }
    void Write(const SummaryColumn&, const std::string& text) {
        // A string cell is never a formula: the text goes in exactly, no guard needed.
        Check(worksheet_write_string(sheet_, row_, col_++, WorkbookText(text).c_str(), nullptr));
    }
    void Write(const SummaryColumn&, std::int64_t n) {
        Check(worksheet_write_number(sheet_, row_, col_++, static_cast<double>(n), nullptr));
    }
    void Write(const SummaryColumn&, std::chrono::milliseconds ms) {
        Check(worksheet_write_number(sheet_, row_, col_++, static_cast<double>(ms.count()) / 1000.0,
                                     formats_.Places(3)));
    }
    void Write(const SummaryColumn& column, double value) {
        Check(worksheet_write_number(sheet_, row_, col_++, value, formats_.Places(column.decimals)));
    }
    void Write(const SummaryColumn&, const LocalDateTime& t) {
        // A spreadsheet's dates begin in 1900; the ISO text beside it still says when.
        if (t.year >= 1900 && t.year <= 9999) {
            lxw_datetime when{t.year, t.month, t.day, t.hour, t.minute, t.second + t.millisecond / 1000.0};
            Check(worksheet_write_datetime(sheet_, row_, col_, &when, formats_.DateTime()));
        }
        ++col_;
        // The ISO text with its offset beside it.
        Check(worksheet_write_string(sheet_, row_, col_++, FormatIsoWithOffset(t).c_str(), nullptr));
    }
    void Write(const SummaryColumn&, bool flag) {
        Check(worksheet_write_boolean(sheet_, row_, col_++, flag ? 1 : 0, nullptr));
    }
    void Check(lxw_error e) {
        if (error_ == LXW_NO_ERROR) {
            error_ = e;
        }
    }

    lxw_worksheet* sheet_;
    Formats& formats_;
    lxw_row_t row_;
    lxw_col_t col_ = 0;
    lxw_error error_ = LXW_NO_ERROR;
};

Problem LibraryProblem(const fs::path& file, lxw_error e) {
    return {ProblemCode::WriteFailed, PathToUtf8(file), lxw_strerror(e)};
}

// The workbook itself, written by the library into `temp`.
Status WriteWorkbook(const fs::path& temp, const fs::path& file,
                     const std::vector<FolderExamination>& examinations) {
    lxw_workbook* book = workbook_new(PathToUtf8(temp).c_str());
    if (book == nullptr) {
        return Problem{ProblemCode::NoResources, PathToUtf8(file), {}};
    }
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>("TELVOR-Quent summary");
    properties.author = const_cast<char*>("TELVOR-Quent");
    workbook_set_properties(book, &properties);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "summary");
    Formats formats(book);
    lxw_error error = LXW_NO_ERROR;

    const std::vector<std::string> header = SummaryXlsxHeader();
    for (std::size_t c = 0; c < header.size() && error == LXW_NO_ERROR; ++c) {
        error =
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header[c].c_str(), formats.Header());
    }
    worksheet_freeze_panes(sheet, 1, 0);
    // Wide enough for a stem, a date and time and the ISO text to show whole.
    lxw_col_t at = 0;
    for (const SummaryColumn& column : SummaryColumns()) {
        if (column.type == SummaryType::Text) {
            worksheet_set_column(sheet, at, at, 24, nullptr);
        } else if (column.type == SummaryType::DateTime) {
            worksheet_set_column(sheet, at, at, 24, nullptr);
            worksheet_set_column(sheet, at + 1, at + 1, 30, nullptr);
            ++at;
        }
        ++at;
    }

    lxw_row_t row = 1;
    for (const FolderExamination& e : examinations) {
        if (error != LXW_NO_ERROR) {
            break;
        }
        RowWriter writer(sheet, formats, row++);
        const std::vector<SummaryCell> cells = SummaryCells(e.stem, e.data);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            writer.Cell(SummaryColumns()[c], cells[c]);
        }
        error = writer.Error();
    }
    // Closing frees the workbook whatever happened; only then is the file whole.
    const lxw_error closed = workbook_close(book);
    if (error == LXW_NO_ERROR) {
        error = closed;
    }
    if (error != LXW_NO_ERROR) {
        return LibraryProblem(file, error);
    }
    return {};
}

} // namespace

std::vector<std::string> SummaryXlsxHeader() {
    std::vector<std::string> names;
    for (const SummaryColumn& column : SummaryColumns()) {
        names.push_back(column.name);
        if (column.type == SummaryType::DateTime) {
            names.push_back(column.name + kIsoSuffix);
        }
    }
    return names;
}

Status WriteSummaryXlsx(const fs::path& file, const std::vector<FolderExamination>& examinations) {
    // A slip of the command line (a results file or the CSV named) must not be written over.
    if (!MayReplace(file)) {
        return Problem{ProblemCode::AlreadyExists, PathToUtf8(file), "not an xlsx workbook, left as it is"};
    }
    // The library writes the workbook beside the target, private from the start; the target
    // then gets it whole by an atomic replace.
    const fs::path temp = TemporaryNameFor(file);
    Status written;
#ifndef _WIN32
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        written = FileProblem(std::error_code(errno, std::generic_category()), file, true);
    } else {
        ::close(fd);
    }
#endif
    if (written) {
        written = WriteWorkbook(temp, file, examinations);
    }
    if (written) {
        const Result<std::string> bytes = ReadRegularFile(temp, std::numeric_limits<std::size_t>::max());
        written = bytes ? WriteFileAtomically(file, *bytes, ExistingFile::Replace, 0600)
                        : Status(Problem{bytes.problem().code, PathToUtf8(file), bytes.problem().detail});
    }
    std::error_code ignored;
    fs::remove(temp, ignored);
    return NamingMissingFolder(std::move(written), file);
}

} // namespace telvor
