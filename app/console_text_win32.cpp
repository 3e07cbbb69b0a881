#include "app/console_text.h"

namespace telvor {

// The console takes UTF-8 once the program has set its output code page.
std::string ConsoleCharset() {
    return {};
}

std::string ConsoleBytes(const QString& text, const std::string& charset) {
    (void)charset;
    return text.toUtf8().toStdString();
}

} // namespace telvor
