// The Windows console as the command line uses it, under Wine with a console (console_test.sh runs this
// program on a pseudo-terminal): UTF-8 output and escape sequences for the live lines while the set-up lives,
// and the console put back as it was found at its end, also when the process is ended at once; answers typed
// in any script read as typed, though the console's input code page cannot spell them.
//
//   wine_console_tests [GTEST OPTIONS]     (--end-at-once: the child of one test)
#include "cli/console.h"
#include "platform/process_exit.h"
#include "platform/stop_signal.h"
#include "platform/terminal.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT kClassicCodePage = 437;
constexpr int kEndedAtOnce = 7;
constexpr int kChildNotSetUp = 3;

DWORD ModeOf(DWORD handle) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(handle), &mode) ? mode : 0;
}

// A console as the tool finds it on an older system: an OEM code page, no escape sequences.
class WindowsConsole : public testing::Test {
protected:
    void SetUp() override {
        DWORD mode = 0;
        ASSERT_TRUE(GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
            << "no console: run through console_test.sh";
        ASSERT_TRUE(SetConsoleOutputCP(kClassicCodePage));
        ASSERT_TRUE(SetConsoleCP(kClassicCodePage));
        for (const DWORD handle : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
            SetConsoleMode(GetStdHandle(handle), ModeOf(handle) & ~ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        m_outputMode = ModeOf(STD_OUTPUT_HANDLE);
        m_errorMode = ModeOf(STD_ERROR_HANDLE);
    }

    void ExpectAsFound() const {
        EXPECT_EQ(GetConsoleOutputCP(), kClassicCodePage);
        EXPECT_EQ(ModeOf(STD_OUTPUT_HANDLE), m_outputMode);
        EXPECT_EQ(ModeOf(STD_ERROR_HANDLE), m_errorMode);
    }

    DWORD m_outputMode = 0;
    DWORD m_errorMode = 0;
};

TEST_F(WindowsConsole, SetUpForUtf8AndLiveLinesThenPutBack) {
    EXPECT_FALSE(platform::TerminalTakesEscapes(platform::StdStream::Error));
    EXPECT_FALSE(cli::CConsole(false).Live()) << "escape sequences would be shown, not obeyed";
    {
        const platform::ConsoleSetup setup;
        EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
        EXPECT_TRUE(platform::TerminalTakesEscapes(platform::StdStream::Error));
        EXPECT_TRUE(cli::CConsole(false).Live());
        EXPECT_FALSE(cli::CConsole(false, true).Live()) << "quiet";
    }
    ExpectAsFound();
}

TEST_F(WindowsConsole, AProcessEndedAtOncePutsTheConsoleBack) {
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // The child shares this console.
    std::wstring line = L"\"" + std::wstring(self) + L"\" --end-at-once";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, static_cast<DWORD>(kEndedAtOnce));
    ExpectAsFound();
}

// Key presses as a person types them, each a press and a release.
void Type(const std::wstring& text) {
    std::vector<INPUT_RECORD> records;
    for (const wchar_t c : text) {
        for (const BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD record{};
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent.bKeyDown = down;
            record.Event.KeyEvent.wRepeatCount = 1;
            record.Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
            record.Event.KeyEvent.uChar.UnicodeChar = c;
            records.push_back(record);
        }
    }
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), records.data(),
                                   static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
}

TEST_F(WindowsConsole, AnswersAreReadAsTyped) {
    struct Case {
        const char* utf8;
        std::wstring typed;
    };
    // Russian and Serbian, Greek, Chinese, a character beyond the first plane (two UTF-16 units), English.
    const Case cases[] = {
        {"\xD0\xB4\xD0\xB0", L"\x0434\x0430"},
        {"\xCE\xBD\xCE\xB1\xCE\xB9", L"\x03BD\x03B1\x03B9"},
        {"\xE6\x98\xAF", L"\x662F"},
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
        {"yes", L"yes"},
    };
    const platform::StopSignal stop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        ASSERT_TRUE(FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE)));
        // Two lines at once: the first read leaves the second for the next.
        Type(c.typed + L"\r" + c.typed + L" 2\r");
        std::string line;
        EXPECT_EQ(platform::ReadInputLine(line, nullptr), platform::LineRead::Line);
        EXPECT_EQ(line, c.utf8);
        // The wait that a stop ends, as a question asks.
        EXPECT_EQ(platform::ReadInputLine(line, &stop), platform::LineRead::Line);
        EXPECT_EQ(line, std::string(c.utf8) + " 2");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--end-at-once") == 0) {
        const platform::ConsoleSetup setup;
        if (GetConsoleOutputCP() != CP_UTF8)
            return kChildNotSetUp;
        platform::ExitProcessNow(kEndedAtOnce);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
