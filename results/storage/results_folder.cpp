#include "results/storage/results_folder.h"

#include "results/storage/durable_file.h"

namespace telvor {

namespace fs = std::filesystem;

std::string DescribeFileError(const std::error_code& ec) {
    const std::error_condition c = ec.default_error_condition();
    if (c == std::errc::permission_denied || c == std::errc::operation_not_permitted) {
        return "нет прав доступа";
    }
    if (c == std::errc::not_a_directory) {
        return "на пути к ней стоит обычный файл";
    }
    if (c == std::errc::read_only_file_system) {
        return "диск доступен только для чтения";
    }
    if (c == std::errc::no_space_on_device) {
        return "на диске нет места";
    }
    if (c == std::errc::filename_too_long) {
        return "слишком длинный путь";
    }
    if (c == std::errc::no_such_file_or_directory) {
        return "путь не найден";
    }
    if (c == std::errc::io_error) {
        return "ошибка ввода-вывода";
    }
    return "системная ошибка " + std::to_string(ec.value());
}

std::optional<std::string> PrepareResultsFolder(const fs::path& folder) {
    const std::string shown = "«" + PathToUtf8(folder) + "»";
    const std::string waits = ". Регистрация невозможна, пока это не исправлено.";
    if (folder.empty()) {
        return "Папка результатов не задана" + waits;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        return "Папку результатов " + shown + " нельзя создать: на её месте обычный файл" + waits;
    }
    if (!fs::exists(status)) {
        fs::create_directories(folder, ec);
        if (ec) {
            return "Папку результатов " + shown + " нельзя создать: " + DescribeFileError(ec) + waits;
        }
    }
    // Permission bits do not tell (ACLs, read-only mounts, root): only a write does.
    if (!WriteFileAtomically(folder / ".telvor-write-check", "ok", ExistingFile::Replace, ec)) {
        return "В папку результатов " + shown + " нельзя записать: " + DescribeFileError(ec) + waits;
    }
    fs::remove(folder / ".telvor-write-check", ec);
    return std::nullopt;
}

} // namespace telvor
