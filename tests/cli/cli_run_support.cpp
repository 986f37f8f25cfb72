/*
 * Runs the command line tool in a shell, with or without a simulated testbed around it, and
 * collects exit code, duration and both output streams. The other helpers make test images and
 * digests, pick values out of captured text, and prepare a program folder with its own reset
 * script. Captures and JSON scratch files have fixed names in the test's directory, so calls
 * sharing a directory must not overlap.
 */
#include "cli_run_support.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

namespace {

// Inside single quotes the shell treats only the quote itself specially, so each one closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A death by signal is reported as shells do, 128 plus the signal: signal 9 gives 137.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The testbed text goes in unquoted, so it may hold several arguments, while the script stays one
// argument to sh. Scripts reach the tool as "$CLI".
CliRun Run(const TempDir& dir, const std::string* testbed, const std::string& shell) {
    // Under AddressSanitizer the testbed's preload comes before the runtime, which it accepts when told so.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The caller's sanitizer options are kept in front, and the fixed locale keeps the caller's
    // language out of the output.
    const std::string env =
        "ASAN_OPTIONS=" + Quote(std::string(asan ? asan : "") + ":verify_asan_link_order=0") +
        " CLI=" + Quote(FWTOOL_CLI) + " LANG=C.UTF-8 LC_ALL= LC_MESSAGES=";
    std::string command = "cd " + Quote(dir.path()) + " && (" + env + " ";
    if (testbed)
        command += Quote(FWTOOL_DEVSIM) + " testbed " + *testbed + " -- ";
    // The redirects apply after the cd, so both files land in the directory. Empty standard input
    // gives a prompt end of file instead of a wait.
    command += "sh -c " + Quote(shell) + ") >cli.out 2>cli.err </dev/null";
    CliRun run;
    const auto start = std::chrono::steady_clock::now();
    run.exitCode = Shell(command);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.out = ReadFileBytes(dir / "cli.out");
    run.err = ReadFileBytes(dir / "cli.err");
    return run;
}

} // namespace

CliRun RunInTestbed(const TempDir& dir, const std::string& testbed, const std::string& shell) {
    return Run(dir, &testbed, shell);
}

CliRun RunCli(const TempDir& dir, const std::string& shell) {
    return Run(dir, nullptr, shell);
}

std::string Md5Of(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string text = "md5 ";
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

std::string ImageBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint32_t x = seed;
    for (char& c : bytes) {
        // Unsigned arithmetic wraps at 32 bits, so a seed gives the same bytes everywhere. The top
        // byte is used because the low bits repeat quickly; seed 0 starts with 0x3c.
        x = x * 1664525 + 1013904223;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

// The expression is Python over d, and the result is its repr: a string keeps its quotes and true
// reads True. An expression that raises, say on an absent key, also returns the "not JSON: " text
// with Python's message.
std::string JsonField(const TempDir& dir, const std::string& document, const std::string& expression) {
    dir.Write("doc.json", document);
    const std::string command =
        "python3 -c " +
        Quote("import json,sys; d=json.load(open(sys.argv[1])); print(repr((" + expression + ")))") + " " +
        Quote(dir / "doc.json") + " >" + Quote(dir / "field.txt") + " 2>&1";
    if (Shell(command) != 0)
        return "not JSON: " + ReadFileBytes(dir / "field.txt");
    std::string value = ReadFileBytes(dir / "field.txt");
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// Replays the bytes on a grid of rows without wrapping, one column per byte, and returns the
// lowest row that is not blank.
std::string LastScreenLine(const std::string& bytes) {
    std::vector<std::string> screen(1);
    std::size_t row = 0;
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            // A newline keeps the column, so "ab\ncd" puts "cd" under column 2; only a carriage
            // return goes back to the start.
            if (++row == screen.size())
                screen.emplace_back();
        } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < bytes.size() &&
                   (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
                ++end;
            if (end == bytes.size())
                break;
            const std::string number = bytes.substr(i + 2, end - i - 2);
            // A missing count means 1, and moving up stops at the top row.
            const std::size_t count = number.empty() ? 1 : std::stoul(number);
            if (bytes[end] == 'A') {
                row = row >= count ? row - count : 0;
            } else if (bytes[end] == 'J') {
                // Erases from the cursor on: the rest of this row and all rows below.
                screen[row].resize(std::min(screen[row].size(), column));
                screen.resize(row + 1);
            }
            // Lands on the final letter, so other sequences, such as colours, vanish without
            // moving the cursor.
            i = end;
        } else {
            std::string& line = screen[row];
            if (line.size() < column)
                line.resize(column, ' ');
            if (column < line.size())
                line[column] = c;
            else
                line += c;
            ++column;
        }
    }
    for (auto line = screen.rbegin(); line != screen.rend(); ++line) {
        if (line->find_first_not_of(' ') != std::string::npos)
            return *line;
    }
    return {};
}

std::string ProgramFolderWithResetLog(const TempDir& dir) {
    const std::string cli = FWTOOL_CLI;
    const std::string bin = cli.substr(0, cli.find_last_of('/'));
    const std::string program = dir / "program";
    const std::string name = cli.substr(cli.find_last_of('/') + 1);
    // The links to reset.sh and the tool go first; otherwise writing the script would follow its
    // link and overwrite the original. The tool is copied because a link would resolve back to the
    // build folder.
    const std::string command = "mkdir -p " + Quote(program) + " && for f in " + Quote(bin) +
                                "/*; do ln -s \"$f\" " + Quote(program) + "/; done && cd " + Quote(program) +
                                " && rm -f reset.sh " + Quote(name) + " && cp " + Quote(cli) + " . ";
    if (Shell(command) != 0)
        return {};
    dir.Write("program/reset.sh", "echo reset >> " + Quote(dir / "resets.txt") + "\n");
    return program + "/" + name;
}
