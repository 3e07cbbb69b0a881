#include "app/cli/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <system_error>

namespace telvor::cli {

namespace {

// A standard descriptor the program was started without (`>&-`) is held by /dev/null opened
// for reading: no file the program opens takes its number and the messages meant for it,
// and every write to it fails as a write to a closed descriptor does.
void HoldClosedStandardDescriptors();

// Standard output written straight to its descriptor, so that the reason a write failed (a
// full disk, /dev/full, a closed descriptor) is the system's own, caught when it happens.
class StandardOutputBuffer final : public std::streambuf {
public:
    StandardOutputBuffer();
    ~StandardOutputBuffer() override;
    StandardOutputBuffer(const StandardOutputBuffer&) = delete;
    StandardOutputBuffer& operator=(const StandardOutputBuffer&) = delete;

    // Writes what is held and closes the descriptor: the first failure of any write or of
    // the close, none when everything reached it.
    std::error_code Close();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

private:
    bool WriteHeld();
    bool Write(const char* data, std::size_t size);

    char held_[8192];
    std::error_code error_;
    bool closed_ = false;
};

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

StandardOutputBuffer::~StandardOutputBuffer() {
    if (!closed_) {
        WriteHeld();
    }
}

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
    if (!WriteHeld() || !Write(data, static_cast<std::size_t>(size))) {
        return 0;
    }
    return size;
}

int StandardOutputBuffer::sync() {
    return !closed_ && WriteHeld() ? 0 : -1;
}

std::error_code StandardOutputBuffer::Close() {
    if (closed_) {
        return error_;
    }
    WriteHeld();
    closed_ = true;
    // A network disk may report a failed write only here.
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR && !error_) {
        error_ = std::error_code(errno, std::generic_category());
    }
    HoldClosedStandardDescriptors();
    return error_;
}
} // namespace

void HoldStandardDescriptors() {
    HoldClosedStandardDescriptors();
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(QString::fromLocal8Bit(argv[i]).toStdString()); // UTF-8
    }
    return args;
}

void BinaryStandardOutput() {}

bool OpenCommandConsole() {
    return ::isatty(STDIN_FILENO) != 0;
}

void UseOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

std::optional<int>
RunOnStandardStreams(bool inIsTerminal,
                     const std::function<std::optional<int>(CommandLineStreams)>& command) {
    StandardOutputBuffer buffer;
    std::ostream out(&buffer);
    return command(
        {out, std::cerr, std::cin, inIsTerminal, ConsoleCharset(), [&buffer] { return buffer.Close(); }});
}

} // namespace telvor::cli
