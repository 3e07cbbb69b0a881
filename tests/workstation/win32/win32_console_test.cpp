// The command line's console under wine: a window program started from a console writes
// into it, or where its output is redirected; the password is read there without echo; the
// console's code page comes back; and the window runs with no console.

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// A UTF-16 unit needs at most three bytes in UTF-8 (a surrogate pair needs four for its two
// units), so a buffer of three times the length is enough. It is then cut to the bytes really
// written; an empty text converts to nothing and gives an empty string.
std::string Utf8(const std::wstring& text) {
    const int wide = static_cast<int>(text.size());
    std::string bytes(static_cast<std::size_t>(wide) * 3, '\0');
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(size));
    return bytes;
}

// The child is looked for beside the test's own executable. The path is kept up to and including
// its last separator, so C:\t\a.exe gives C:\t\console_child.exe.
std::wstring ChildPath() {
    std::array<wchar_t, MAX_PATH> self{};
    const DWORD size = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    std::wstring path(self.data(), size);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"console_child.exe";
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A console of this test's own, for its children to attach to.
        FreeConsole();
        // A process can be attached to one console at a time, so this fails unless an inherited
        // console has been let go first.
        ASSERT_TRUE(AllocConsole());
        // CONOUT$ names the console's active screen buffer wherever the standard output points.
        // Read access is what lets Screen() fetch the text back.
        output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
        // Write access is needed here because Type() puts key events into the input buffer.
        input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(output_, INVALID_HANDLE_VALUE);
        ASSERT_NE(input_, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        CloseHandle(output_);
        CloseHandle(input_);
        FreeConsole();
    }

    // The console's screen, one line per row with the blanks at the end taken off.
    std::wstring Screen() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(output_, &info)) {
            return L"<no screen>";
        }
        std::wstring text;
        // The size is that of the whole screen buffer, not of its visible part, so text that has
        // scrolled out of view but is still in the buffer is found too.
        std::vector<wchar_t> row(static_cast<std::size_t>(info.dwSize.X));
        for (SHORT y = 0; y < info.dwSize.Y; ++y) {
            DWORD read = 0;
            ReadConsoleOutputCharacterW(output_, row.data(), static_cast<DWORD>(row.size()), COORD{0, y},
                                        &read);
            std::wstring line(row.data(), read);
            // In a row of blanks nothing is found, and npos + 1 wraps to 0, which erases the whole
            // row. For "M1" followed by blanks the last character is at 1, and erasing starts at
            // 2.
            line.erase(line.find_last_not_of(L' ') + 1);
            text += line + L"\n";
        }
        return text;
    }

    // Runs the child to its end and gives its exit code; with a file, the child's output and
    // errors go there.
    DWORD RunChild(const std::wstring& args, HANDLE redirect = nullptr, DWORD flags = 0) {
        // The path is quoted because its directory may contain spaces.
        std::wstring command = L"\"" + ChildPath() + L"\" " + args;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (redirect != nullptr) {
            // Without this flag the three handles below are ignored. The redirect handle must be
            // inheritable, since the child receives it by inheritance.
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = nullptr;
            startup.hStdOutput = redirect;
            startup.hStdError = redirect;
        }
        PROCESS_INFORMATION process{};
        // Starting the child is set-up: under a loaded wine it is tried again before giving up.
        bool started = false;
        // Up to five attempts with 200 ms before each one after the first, so the pauses add up to
        // 800 ms at most.
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            if (attempt > 0) {
                Sleep(200);
            }
            // CreateProcessW may write into the command line, hence the modifiable string. Handles
            // are inherited only when there is a redirection to pass on.
            started =
                CreateProcessW(nullptr, command.data(), nullptr, nullptr, redirect != nullptr ? TRUE : FALSE,
                               flags, nullptr, nullptr, &startup, &process) != FALSE;
        }
        if (!started) {
            // No test expects this value, so a child that never started fails the comparison of
            // exit codes.
            return 0xDEAD;
        }
        // This value stays when the child outlasts the 30 seconds below and is terminated. It is
        // neither 0 nor 3, the codes the tests expect, so a hung child fails its test.
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 1);
        } else {
            GetExitCodeProcess(process.hProcess, &code);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return code;
    }

    // Each character becomes a key press and a key release, so "Секрет7\r" makes 16 records. They
    // wait in the console's input buffer, which allows typing before the child is started. A
    // failed assertion here leaves this helper, not the test that called it.
    void Type(const std::wstring& keys) {
        std::vector<INPUT_RECORD> records;
        for (wchar_t ch : keys) {
            for (BOOL down : {TRUE, FALSE}) {
                INPUT_RECORD record{};
                record.EventType = KEY_EVENT;
                record.Event.KeyEvent.bKeyDown = down;
                record.Event.KeyEvent.wRepeatCount = 1;
                // Only Enter gets a virtual key code; the other characters travel in UnicodeChar
                // alone, so they do not depend on a keyboard layout.
                record.Event.KeyEvent.wVirtualKeyCode = ch == L'\r' ? VK_RETURN : 0;
                record.Event.KeyEvent.uChar.UnicodeChar = ch;
                records.push_back(record);
            }
        }
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written));
        ASSERT_EQ(written, records.size());
    }

    // Counts occurrences that do not overlap: "aa" is found once in "aaa". The part must not be
    // empty, or the search would never move on.
    static int Count(const std::wstring& text, const std::wstring& part) {
        int n = 0;
        for (auto at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) {
            ++n;
        }
        return n;
    }

    HANDLE output_ = INVALID_HANDLE_VALUE;
    HANDLE input_ = INVALID_HANDLE_VALUE;
};

// Started from a console, a window program has none of its own (on Windows; DETACHED_PROCESS
// makes it so under wine too); started by a launcher it may have been given the console.
struct StartCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    DWORD flags;
};

class ConsoleStartTest : public ConsoleTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ConsoleStartTest, AWindowProgramPrintsInTheConsoleItWasStartedFrom) {
    const UINT pageBefore = GetConsoleOutputCP();
    const std::wstring marker = GetParam().flags != 0 ? L"M1" : L"M5";
    EXPECT_EQ(RunChild(L"print " + marker, nullptr, GetParam().flags), 3u) << "the exit status comes through";
    const std::wstring screen = Screen();
    // Screen() ends each row with a line feed, so this also proves that nothing follows the text
    // on its row.
    EXPECT_NE(screen.find(L"out: TELVOR-Quent " + marker + L" отчёт\n"), std::wstring::npos) << Utf8(screen);
    EXPECT_NE(screen.find(L"err: " + marker + L"\n"), std::wstring::npos);
    EXPECT_EQ(GetConsoleOutputCP(), pageBefore) << "the console's code page came back";
}

INSTANTIATE_TEST_SUITE_P(Starts, ConsoleStartTest,
                         ::testing::Values(StartCase{"WithoutAConsole", DETACHED_PROCESS},
                                           StartCase{"GivenTheConsole", 0}),
                         [](const auto& tested) { return std::string(tested.param.what); });

TEST_F(ConsoleTest, RedirectedOutputGoesToTheFileAndNotToTheConsole) {
    // The last member makes the handle inheritable; RunChild() relies on that to hand the file to
    // the child.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    std::array<wchar_t, MAX_PATH> dir{};
    std::array<wchar_t, MAX_PATH> file{};
    GetTempPathW(static_cast<DWORD>(dir.size()), dir.data());
    // With 0 as the number, the call picks a free name and creates the file, which is why it is
    // opened with CREATE_ALWAYS below.
    GetTempFileNameW(dir.data(), L"tvq", 0, file.data());
    HANDLE out = CreateFileW(file.data(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    // Output and errors to the file, input not redirected: the console is still attached.
    EXPECT_EQ(RunChild(L"print M2", out, DETACHED_PROCESS), 3u);
    // The file is reopened sharing reading only, which would fail while this writing handle was
    // still open.
    CloseHandle(out);

    HANDLE in = CreateFileW(file.data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    std::array<char, 4096> bytes{};
    DWORD read = 0;
    ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(in);
    DeleteFileW(file.data());
    const std::string written(bytes.data(), read);
    EXPECT_NE(written.find("out: TELVOR-Quent M2 отчёт\n"), std::string::npos) << written;
    EXPECT_NE(written.find("err: M2"), std::string::npos) << written;
    EXPECT_EQ(Screen().find(L"M2"), std::wstring::npos);
}

TEST_F(ConsoleTest, WithNoConsoleAnywhereNothingBreaks) {
    // The child could otherwise attach to the console of the process that started it, so the test
    // gives up its own first.
    FreeConsole();
    EXPECT_EQ(RunChild(L"print M3", nullptr, DETACHED_PROCESS), 3u);
}

TEST_F(ConsoleTest, ThePasswordIsReadFromTheConsoleWithoutEcho) {
    Type(L"Секрет7\r");
    EXPECT_EQ(RunChild(L"prompt M4", nullptr, DETACHED_PROCESS), 0u);
    const std::wstring screen = Screen();
    EXPECT_NE(screen.find(L"Пароль M4:"), std::wstring::npos) << Utf8(screen);
    EXPECT_NE(screen.find(L"got [Секрет7]"), std::wstring::npos) << "typed text arrived as UTF-8";
    // The child prints the password once in brackets; an echo while typing would make the count 2.
    EXPECT_EQ(Count(screen, L"Секрет7"), 1) << "only the child's own line shows it: no echo";
}

TEST_F(ConsoleTest, TheWindowRunsWithNoConsole) {
    EXPECT_EQ(RunChild(L"window", nullptr, DETACHED_PROCESS), 0u);
    // Without DETACHED_PROCESS the child starts attached to the test's console.
    EXPECT_EQ(RunChild(L"window"), 0u) << "a console it was given goes too";
}

} // namespace
