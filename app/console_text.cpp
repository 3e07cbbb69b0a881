/*
 * Converts messages to the console's character set and, on POSIX, writes standard output through a
 * stream buffer that remembers why a write failed. Stream output collects in held_ and goes
 * through WriteHeld and Write to the descriptor. The first failure stays in error_, stops further
 * writes and is what Close returns.
 */
#include "app/console_text.h"

#include <QByteArray>

#include <cerrno>

#ifndef _WIN32
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cstring>
#endif

namespace telvor {

namespace {

// Compares names without case, dashes and underscores: "utf-8" and "UTF8" match alike, and
// "ANSI_X3.4-1968" becomes "ANSIX3.41968".
bool TakesUtf8(const std::string& charset) {
    QByteArray name = QByteArray::fromStdString(charset).toUpper();
    name.replace("-", "").replace("_", "");
    return name.isEmpty() || name == "UTF8" || name == "ANSIX3.41968" || name == "ASCII" ||
           name == "USASCII" || name == "646";
}

} // namespace

std::string ConsoleCharset() {
#ifdef _WIN32
    return {};
#else
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset != nullptr ? codeset : "";
#endif
}

std::string ConsoleBytes(const QString& text, const std::string& charset) {
    QByteArray utf8 = text.toUtf8();
    if (TakesUtf8(charset)) {
        return utf8.toStdString();
    }
#ifdef _WIN32
    return utf8.toStdString();
#else
    iconv_t cd = ::iconv_open(charset.c_str(), "UTF-8");
    // A charset iconv does not know leaves the text in UTF-8 rather than losing the message.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return utf8.toStdString();
    }
    std::string out;
    char* in = utf8.data();
    std::size_t inLeft = static_cast<std::size_t>(utf8.size());
    char buffer[256];
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = ::iconv(cd, &in, &inLeft, &to, &toLeft);
        // Appended before the error is looked at, because iconv may have converted part of the
        // text before it stopped. A full buffer (E2BIG) just leads to another round.
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<std::size_t>(-1) && errno == EILSEQ) {
            // Skip the whole UTF-8 sequence the charset lacks.
            out += '?';
            // The euro sign is three bytes in UTF-8; where it is refused, all three are skipped
            // for one '?'.
            do {
                ++in;
                --inLeft;
            } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        } else if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            break; // a cut sequence: cannot come from a QString
        }
    }
    ::iconv_close(cd);
    return out;
#endif
}

#ifndef _WIN32
// A closed descriptor's number would go to the next file opened, and messages would then land in
// that file. /dev/null is opened for reading only, so a write to a held 1 or 2 fails instead of
// vanishing.
void HoldClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free number is this one: the ones below it are open.
        const int held = ::open("/dev/null", O_RDONLY);
        if (held != fd && held >= 0) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

StandardOutputBuffer::StandardOutputBuffer() {
    setp(held_, held_ + sizeof held_);
}

// Writes what is left but can report nothing; a caller that needs the outcome calls Close first.
StandardOutputBuffer::~StandardOutputBuffer() {
    if (!closed_) {
        WriteHeld();
    }
}

// A write may take only part: of 1000 bytes with 600 taken, the loop goes on with 400. An
// interrupted call is repeated.
bool StandardOutputBuffer::Write(const char* data, std::size_t size) {
    while (size > 0 && !error_) {
        const ssize_t done = ::write(STDOUT_FILENO, data, size);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            error_ = std::error_code(done < 0 ? errno : EIO, std::generic_category());
            break;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return !error_;
}

bool StandardOutputBuffer::WriteHeld() {
    const bool written = Write(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    // The buffer is emptied even after a failure, so the same bytes are not sent twice.
    setp(held_, held_ + sizeof held_);
    return written;
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
    if (closed_ || !WriteHeld()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize StandardOutputBuffer::xsputn(const char* data, std::streamsize size) {
    if (closed_) {
        return 0;
    }
    if (size <= epptr() - pptr()) {
        std::memcpy(pptr(), data, static_cast<std::size_t>(size));
        pbump(static_cast<int>(size));
        return size;
    }
    // What is held goes out first to keep the order; the large block then skips the buffer.
    if (!WriteHeld() || !Write(data, static_cast<std::size_t>(size))) {
        return 0;
    }
    return size;
}

int StandardOutputBuffer::sync() {
    // A result of -1 makes flush() mark the stream bad.
    return !closed_ && WriteHeld() ? 0 : -1;
}

std::error_code StandardOutputBuffer::Close() {
    if (closed_) {
        return error_;
    }
    // Must precede closed_; a second Close only repeats the stored result.
    WriteHeld();
    closed_ = true;
    // A network disk may report a failed write only here.
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR && !error_) {
        error_ = std::error_code(errno, std::generic_category());
    }
    HoldClosedStandardDescriptors();
    return error_;
}
#endif

} // namespace telvor
