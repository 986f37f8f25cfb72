// The manual page's table of causes against what the command line does: every row is provoked with the
// simulated device's faults, and every way a run can end has its row.
#include "cli_run_support.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

namespace {

// One row of the manual's table, keyed elsewhere by its result; `message` is a pattern in which
// "..." may stand for varying text, not necessarily the literal message.
struct Row {
    std::string message;
    // Stays -1 for a malformed row, a value no exit code of a finished process equals.
    int status = -1;
};

// Turns the man page's "\-" back into "-", so "no\-device" becomes "no-device" and can be compared
// with a scenario's result. Every pass drops one backslash, so the loop ends.
std::string Unescape(std::string text) {
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

// The rows of the table in the CAUSES section, by result.
std::map<std::string, Row> CausesTable() {
    std::istringstream page(ReadFileBytes(FWTOOL_MAN_PAGE));
    std::map<std::string, Row> rows;
    std::string line;
    bool inSection = false;
    bool inTable = false;
    bool header = true;
    while (std::getline(page, line)) {
        // Each section heading sets the flag anew, so a table in another section is passed over.
        if (line.starts_with(".SH"))
            inSection = line == ".SH CAUSES";
        if (!inSection)
            continue;
        if (line == ".TS") {
            inTable = true;
            std::getline(page, line); // the format line
            continue;
        }
        // Only the first table of the section is read.
        if (line == ".TE")
            break;
        if (!inTable)
            continue;
        // The first line after the format line holds the column titles, not a cause.
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> cells;
        std::istringstream fields(Unescape(line));
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        // A row without exactly three tab-separated cells is kept under a key that no scenario
        // has, so the test reports it instead of losing it. An empty last cell counts as missing,
        // because getline yields nothing after a final tab.
        if (cells.size() == 3)
            rows[cells[0]] = {cells[1], std::stoi(cells[2])};
        else
            rows["malformed: " + line] = {};
    }
    return rows;
}

// A text as python's repr wrote it, back to the text (the messages hold no other escapes).
std::string Unrepr(const std::string& literal) {
    // Numbers and None come without quotes and are returned as they are.
    if (literal.size() < 2 || (literal[0] != '\'' && literal[0] != '"') || literal.back() != literal[0])
        return literal;
    std::string text;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        // Drops the backslash and takes the next character literally: 'it\'s' gives it's. The
        // bound keeps the closing quote from being taken as the escaped character.
        if (literal[i] == '\\' && i + 2 < literal.size())
            ++i;
        text += literal[i];
    }
    return text;
}

// "..." in the table stands for what differs from run to run.
bool MessageMatches(const std::string& pattern, const std::string& message) {
    // Builds a regular expression that must match the whole message: "port ... (3)" becomes "port
    // .+ \(3\)". Since ".+" needs at least one character, an empty value in place of the dots does
    // not match.
    std::string expression;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern.compare(i, 3, "...") == 0) {
            expression += ".+";
            i += 3;
            continue;
        }
        const char c = pattern[i++];
        // Everything outside "..." is literal, so characters with a meaning in a regular
        // expression are escaped.
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            expression += '\\';
        expression += c;
    }
    return std::regex_match(message, std::regex(expression));
}

struct Scenario {
    const char* result;
    const char* testbed;
    const char* command;
    bool talkedToDevice; // a port opened: the run names its log and the next step
};

// Each result names the table row it is checked against, and a new row in the manual needs an
// entry here. The stopped case polls for up to 600 times 0.05 s, about 30 s, then interrupts
// anyway; it passes on the exit code of the command line, not that of cat.
const Scenario kScenarios[] = {
    {"success", "", "\"$CLI\" program --image image.bin --json", false},
    {"stopped", "--late 2403:300",
     // Stopped in the transfer: once its first tenth is told (on standard error, beside the document).
     "\"$CLI\" program --image image.bin --json 2>said.txt & pid=$!; "
     "for i in $(seq 600); do grep -q '% (' said.txt && break; sleep 0.05; done; "
     "kill -INT $pid; wait $pid; code=$?; cat said.txt >&2; exit $code",
     true},
    {"no-device", "--no-interface --decoys 1", "\"$CLI\" program --image image.bin --json", false},
    {"device-not-chosen", "--device", "\"$CLI\" program --image image.bin --json", false},
    {"image-unreadable", "", "\"$CLI\" program --image nothing.bin --json", false},
    {"image-too-large", "", "\"$CLI\" program --image big.bin --json", false},
    {"image-empty", "", "\"$CLI\" program --image empty.bin --json", false},
    {"port-not-opened", "",
     "flock -n /dev/ttyACM0 \"$CLI\" program --port /dev/ttyACM0 --image image.bin --json", false},
    {"device-not-unique", "--serial TWIN --device --serial TWIN",
     "\"$CLI\" program --serial TWIN --image image.bin --json", false},
    {"mode-refused", "--mode 01,00", "\"$CLI\" program --image image.bin --json", true},
    {"device-silent", "--fault 2114:no-answer:1:1000", "\"$CLI\" program --image image.bin --json", true},
    {"unlock-no-answer", "--fault 2502:no-answer:1:1000", "\"$CLI\" program --image image.bin --json", true},
    {"unlock-refused", "--fault 2502:short-answer", "\"$CLI\" program --image image.bin --json", true},
    {"key-refused", "--wrong-status-at 2503", "\"$CLI\" program --image image.bin --json", true},
    {"header-refused", "--wrong-status-at 2402", "\"$CLI\" program --image image.bin --json", true},
    {"block-not-acknowledged", "--fault 2403:wrong-status:1:4:0", "\"$CLI\" program --image image.bin --json",
     true},
    {"digest-refused", "--wrong-status-at 2404", "\"$CLI\" program --image image.bin --json", true},
    {"device-disconnected", "--fault 2403:hang-up:1:1:1", "\"$CLI\" program --image image.bin --json", true},
};

// Keeps the scratch folder alive together with the run's output, because the log file in it is
// looked up after the thread has ended.
struct Outcome {
    std::unique_ptr<TempDir> dir;
    CliRun run;
};

// Compares both ways: a row without a scenario fails before anything runs, and a scenario without
// a row fails when its outcome is checked. The runs are started together, then checked in the
// order of kScenarios, so index i names the same case in both lists.
TEST(CliProgramCauses, EveryRowOfTheManualsTableIsWhatTheRunSays) {
    const std::map<std::string, Row> table = CausesTable();
    ASSERT_FALSE(table.empty()) << "no table of causes in " << FWTOOL_MAN_PAGE;
    std::map<std::string, bool> provoked;
    for (const Scenario& s : kScenarios)
        provoked[s.result] = true;
    for (const auto& [result, row] : table)
        EXPECT_TRUE(provoked.count(result)) << "the manual lists " << result << ", which no case provokes";

    // The silent cases wait out the device's answer time; all run at once.
    std::vector<std::future<Outcome>> runs;
    for (const Scenario& s : kScenarios) {
        // Capturing by reference is sound because kScenarios lives as long as the program. Each
        // run has a folder of its own, so the parallel runs share no image or log.
        runs.push_back(std::async(std::launch::async, [&s] {
            Outcome outcome{std::make_unique<TempDir>(), {}};
            const TempDir& dir = *outcome.dir;
            dir.Write("image.bin", ImageBytes(40 * 1024, 31));
            // 983041 is 960 * 1024 + 1 bytes, the input of the image-too-large case.
            dir.Write("big.bin", std::string(983041, 'x'));
            dir.Write("empty.bin", "");
            outcome.run = RunInTestbed(dir, s.testbed, s.command);
            return outcome;
        }));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Scenario& s = kScenarios[i];
        SCOPED_TRACE(s.result);
        // Waits for this run, and rethrows here whatever its thread threw.
        const Outcome outcome = runs[i].get();
        const CliRun& run = outcome.run;
        const auto row = table.find(s.result);
        ASSERT_NE(row, table.end()) << "the manual's table has no row for " << s.result;
        EXPECT_EQ(run.exitCode, row->second.status) << run.out << run.err;
        // Only the first line is taken as the document. Without a line feed, npos + 1 wraps to 0
        // and the document is empty.
        const std::string document = run.out.substr(0, run.out.find('\n') + 1);
        const TempDir& dir = *outcome.dir;
        // The field comes back as python's repr, hence the quotes around a string and none around
        // the exit code below.
        EXPECT_EQ(JsonField(dir, document, "d['result']"), "'" + std::string(s.result) + "'") << document;
        EXPECT_EQ(JsonField(dir, document, "d['exitCode']"), std::to_string(row->second.status));
        const std::string message = Unrepr(JsonField(dir, document, "d['message']"));
        EXPECT_TRUE(MessageMatches(row->second.message, message))
            << "manual: " << row->second.message << "\nrun:    " << message;
        // A successful run has no cause to repeat on standard error, no log check and no next
        // step.
        if (row->second.status == 0)
            continue;
        // Standard error is searched for the fixed text before the first "...", or for the whole
        // pattern if it has none.
        EXPECT_NE(run.err.find(row->second.message.substr(0, row->second.message.find("..."))),
                  std::string::npos)
            << run.err;
        if (s.talkedToDevice) {
            EXPECT_EQ(JsonField(dir, document, "__import__('os').path.isfile(d['log'])"), "True") << document;
            EXPECT_NE(run.err.find("Communication log: " + dir.path() + "/log/"), std::string::npos)
                << run.err;
            // A status from 128 up is a shell's code for an end by signal, such as 128 + 2 = 130
            // for SIGINT, so the stopped run gets other advice than a failed one.
            const std::string next =
                row->second.status >= 128
                    ? "The device is not programmed: run program again before it is used."
                    : "Reconnect the device and run program again.";
            EXPECT_EQ(Unrepr(JsonField(dir, document, "d['nextStep']")), next) << document;
            EXPECT_NE(run.err.find(next), std::string::npos) << run.err;
        } else {
            // get() gives None for a key that is absent, where d['log'] would raise an error.
            EXPECT_EQ(JsonField(dir, document, "d.get('log')"), "None") << document;
        }
    }
}

} // namespace
