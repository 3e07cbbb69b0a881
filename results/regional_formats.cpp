/*
 * Collects the decimal separator, short date pattern and long time pattern of the system into one
 * RegionalFormats. Windows supplies date pictures that must be translated to strftime patterns,
 * while nl_langinfo already supplies such patterns and only their bytes need converting to UTF-8.
 * Each value has its own fallback, so one missing setting does not discard the others.
 */
#include "results/regional_formats.h"

#include <clocale>

#include "results/locale_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#endif

namespace telvor {

#ifdef _WIN32

namespace {

std::string UserLocaleText(LCTYPE type) {
    wchar_t buffer[128];
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
    // The returned count includes the terminator: 0 is a failure and 1 an empty text. The n - 1
    // below leaves the terminator out of the string.
    if (n <= 1) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, n - 1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, buffer, n - 1, out.data(), size, nullptr, nullptr);
    }
    return out;
}

} // namespace

RegionalFormats SystemRegionalFormats() {
    RegionalFormats formats;
    const std::string point = UserLocaleText(LOCALE_SDECIMAL);
    const std::string date = UserLocaleText(LOCALE_SSHORTDATE);
    const std::string time = UserLocaleText(LOCALE_STIMEFORMAT);
    formats.decimalSeparator = point.empty() ? "." : point;
    formats.shortDateFormat = date.empty() ? "%d.%m.%Y" : WindowsPictureToStrftime(date);
    formats.longTimeFormat = time.empty() ? "%H:%M:%S" : WindowsPictureToStrftime(time);
    return formats;
}

#else

RegionalFormats SystemRegionalFormats() {
    RegionalFormats formats;
    const std::lconv* numeric = std::localeconv();
    // localeconv and nl_langinfo return storage that later calls may overwrite, so each text is
    // turned into a string of its own before the next is requested.
    const std::string point = numeric != nullptr && numeric->decimal_point != nullptr
                                  ? LocaleBytesToUtf8(numeric->decimal_point, LC_NUMERIC)
                                  : std::string();
    const std::string date = LocaleBytesToUtf8(nl_langinfo(D_FMT), LC_TIME);
    const std::string time = LocaleBytesToUtf8(nl_langinfo(T_FMT), LC_TIME);
    // Fallbacks are the C locale's own forms.
    formats.decimalSeparator = point.empty() ? "." : point;
    formats.shortDateFormat = date.empty() ? "%m/%d/%y" : date;
    formats.longTimeFormat = time.empty() ? "%H:%M:%S" : time;
    return formats;
}

#endif

} // namespace telvor
