#include "ui/workstation/win32/win32_console.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <io.h>
#include <iostream>
#include <memory>
#include <streambuf>

namespace telvor {

namespace {

// Bytes straight to a handle, for a C++ stream whose C stream cannot be reopened. UTF-8
// characters are never split between two writes.
class HandleStreamBuf final : public std::streambuf {
public:
    explicit HandleStreamBuf(HANDLE handle) : handle_(handle) { setp(buffer_, buffer_ + sizeof buffer_); }
    ~HandleStreamBuf() override { Flush(true); }
    HandleStreamBuf(const HandleStreamBuf&) = delete;
    HandleStreamBuf& operator=(const HandleStreamBuf&) = delete;

protected:
    int_type overflow(int_type ch) override {
        if (!Flush(false)) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return Flush(true) ? 0 : -1; }

private:
    // Everything up to the last whole character; with `all`, everything.
    bool Flush(bool all) {
        char* end = pptr();
        if (!all) {
            char* lead = end;
            while (lead > pbase() && (static_cast<unsigned char>(lead[-1]) & 0xC0) == 0x80 &&
                   end - lead < 3) {
                --lead;
            }
            if (lead > pbase() && static_cast<unsigned char>(lead[-1]) >= 0xC0) {
                end = lead - 1; // a character begun and not yet ended waits for the rest
            }
        }
        const DWORD size = static_cast<DWORD>(end - pbase());
        DWORD written = 0;
        const bool ok =
            size == 0 || (WriteFile(handle_, pbase(), size, &written, nullptr) && written == size);
        const std::ptrdiff_t kept = pptr() - end;
        std::memmove(buffer_, end, static_cast<std::size_t>(kept));
        setp(buffer_, buffer_ + sizeof buffer_);
        pbump(static_cast<int>(kept));
        return ok;
    }

    HANDLE handle_;
    char buffer_[4096];
};

struct Stream {
    DWORD id;
    const wchar_t* device;
    const char* deviceName;
    const char* mode;
};
constexpr Stream kStreams[3] = {{STD_INPUT_HANDLE, L"CONIN$", "CONIN$", "r"},
                                {STD_OUTPUT_HANDLE, L"CONOUT$", "CONOUT$", "w"},
                                {STD_ERROR_HANDLE, L"CONOUT$", "CONOUT$", "w"}};

FILE* ReopenStream(const char* path, const char* mode, FILE* stream) {
#ifdef _MSC_VER
    FILE* reopened = nullptr;
    return freopen_s(&reopened, path, mode, stream) == 0 ? reopened : nullptr;
#else
    return std::freopen(path, mode, stream);
#endif
}

FILE* StdioOf(int index) {
    switch (index) {
    case 0:
        return stdin;
    case 1:
        return stdout;
    default:
        return stderr;
    }
}

std::ostream& CppStreamOf(int index) {
    return index == 1 ? std::cout : std::cerr;
}

// A file or a pipe the parent handed over; a console or nothing at all is not.
bool Redirected(DWORD id) {
    HANDLE handle = GetStdHandle(id);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

} // namespace

struct CommandLineConsole::Streams {
    HANDLE handles[3] = {nullptr, nullptr, nullptr};
    bool cReopened[3] = {false, false, false};
    std::unique_ptr<HandleStreamBuf> buffers[3];
    std::streambuf* savedBuffers[3] = {nullptr, nullptr, nullptr};
};

CommandLineConsole::CommandLineConsole(bool attach) {
    if (!attach) {
        return;
    }
    bool redirected[3];
    for (int i = 0; i < 3; ++i) {
        redirected[i] = Redirected(kStreams[i].id);
    }
    if (redirected[0] && redirected[1] && redirected[2]) {
        return;
    }
    // Started from Explorer there is no parent console: the output goes nowhere, as before.
    // A console the process already has (a launcher gave it one) is used the same way.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) {
        return;
    }
    attached_ = true;
    outputCodePage_ = GetConsoleOutputCP();
    inputCodePage_ = GetConsoleCP();
    streams_ = std::make_unique<Streams>();
    for (int i = 0; i < 3; ++i) {
        if (!redirected[i]) {
            Reopen(i);
        }
    }
    std::cin.clear();
    std::cout.clear();
    std::cerr.clear();
}

void CommandLineConsole::Reopen(int index) {
    Streams& s = *streams_;
    HANDLE handle = CreateFileW(kStreams[index].device, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return;
    }
    s.handles[index] = handle;
    SetStdHandle(kStreams[index].id, handle);
    // The C stream, and with it the C++ one. Where the runtime cannot reopen a stream that
    // was never open (a descriptor of -2), the C++ stream writes to the console directly.
    FILE* stream = StdioOf(index);
    if (ReopenStream(kStreams[index].deviceName, kStreams[index].mode, stream) != nullptr) {
        s.cReopened[index] = true;
        if (index > 0) {
            // Buffered, so that a UTF-8 character reaches the console whole.
            std::setvbuf(stream, nullptr, _IOFBF, 4096);
        }
    } else if (index > 0) {
        s.buffers[index] = std::make_unique<HandleStreamBuf>(handle);
        s.savedBuffers[index] = CppStreamOf(index).rdbuf(s.buffers[index].get());
    }
}

CommandLineConsole::~CommandLineConsole() {
    Detach();
}

void CommandLineConsole::Detach() {
    if (!attached_) {
        return;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    // The command line switches the console to UTF-8; the shell gets its own pages back.
    SetConsoleOutputCP(outputCodePage_);
    SetConsoleCP(inputCodePage_);
    Streams& s = *streams_;
    for (int i = 0; i < 3; ++i) {
        if (s.cReopened[i]) {
            ReopenStream("NUL", kStreams[i].mode, StdioOf(i));
        }
        if (s.buffers[i]) {
            CppStreamOf(i).rdbuf(s.savedBuffers[i]);
            s.buffers[i].reset();
        }
        if (s.handles[i] != nullptr) {
            SetStdHandle(kStreams[i].id, nullptr);
            CloseHandle(s.handles[i]);
        }
    }
    streams_.reset();
    FreeConsole();
    attached_ = false;
}

bool StandardInputIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<std::string> ReadConsoleLineHidden() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) {
        return std::nullopt;
    }
    SetConsoleMode(input, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) &
                              ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::wstring line;
    bool ended = false;
    wchar_t ch = 0;
    DWORD read = 0;
    while (ReadConsoleW(input, &ch, 1, &read, nullptr) && read == 1) {
        if (ch == L'\n') {
            ended = true;
            break;
        }
        if (ch != L'\r') {
            line += ch;
        }
    }
    SetConsoleMode(input, mode);
    if (!ended && line.empty()) {
        return std::nullopt;
    }
    std::string text;
    if (!line.empty()) {
        const int wide = static_cast<int>(line.size());
        const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), wide, nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, line.data(), wide, text.data(), size, nullptr, nullptr);
        SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
    }
    return text;
}

} // namespace telvor
