#include "results/storage/results_folder.h"

#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>
#endif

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

std::string DescribeFileProblem(const Problem& problem) {
    switch (problem.code) {
    case ProblemCode::FileMissing:
        return "путь не найден";
    case ProblemCode::NotRegularFile:
        return "это не обычный файл";
    case ProblemCode::AccessDenied:
        return "нет прав доступа";
    case ProblemCode::ReadFailed:
        return "ошибка чтения";
    case ProblemCode::WriteFailed:
        return "ошибка записи";
    case ProblemCode::DiskFull:
        return "на диске нет места";
    case ProblemCode::AlreadyExists:
        return "имя уже занято";
    case ProblemCode::BadData:
        return "данные повреждены";
    case ProblemCode::TooLarge:
        return "файл слишком велик";
    case ProblemCode::NotAFolder:
        return "это не папка";
    case ProblemCode::BadUsage:
    case ProblemCode::NotInEncoding:
    case ProblemCode::NoResources:
        break;
    }
    return "ошибка";
}

std::error_code CreatePrivateFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) {
            break;
        }
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
#ifdef _WIN32
        if (!fs::create_directory(*it, ec) && ec) {
            return ec;
        }
#else
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            return {errno, std::generic_category()};
        }
#endif
    }
    return {};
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
        ec = CreatePrivateFolders(folder);
        if (ec) {
            return "Папку результатов " + shown + " нельзя создать: " + DescribeFileError(ec) + waits;
        }
    }
    // Permission bits do not tell (ACLs, read-only mounts, root): only a write does.
    const Status written = WriteFileAtomically(folder / ".telvor-write-check", "ok", ExistingFile::Replace);
    if (!written) {
        return "В папку результатов " + shown +
               " нельзя записать: " + DescribeFileProblem(written.problem()) + waits;
    }
    fs::remove(folder / ".telvor-write-check", ec);
    return std::nullopt;
}

} // namespace telvor
