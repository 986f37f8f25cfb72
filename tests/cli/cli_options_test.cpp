/*
 * Three tables of cases pin down how words become options, which mistakes are reported, and which
 * shipped language answers a typed locale name. The first two tables write each command line as
 * one string, split it into words and hand those to the parser; the third passes names straight to
 * the language choice. Everything runs in process, and a failing row does not stop the rows after
 * it.
 */
#include "cli/cli_options.h"
#include "cli/language_choice.h"

#include <gtest/gtest.h>

namespace {

using cli::Command;
using cli::Options;
using Problem = cli::Options::Problem;

// The added space ends the last word through the same branch as the others, and a run of spaces
// yields no empty word. So "list  -v" gives two words, and no case can hold an argument that is
// empty or contains a space.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

TEST(CliOptions, WhatEachCommandLineAsksFor) {
    // Rows fill these fields by position, so a new field without a default shifts or breaks every
    // row. A row that sets quiet has to spell out serial first, as "list -v -q" does with "".
    const struct {
        const char* line;
        Command command;
        // Empty means the option was not given. The value starts after the first equals sign and
        // may hold more of them: --image=a=b.bin gives a=b.bin.
        std::string port, image, lang;
        bool all, json, yes, firmwareOnly, verbose, help;
        std::string serial = "";
        // Help and version are accepted without a command, which then stays None.
        bool quiet = false, noProgress = false, version = false;
    } cases[] = {
        {"list --verbose --json", Command::List, "", "", "", false, true, false, false, true, false},
        {"program --port /dev/ttyACM1 --image a.bin", Command::Program, "/dev/ttyACM1", "a.bin", "", false,
         false, false, false, false, false},
        {"program --port=/dev/ttyACM1 --image=a=b.bin", Command::Program, "/dev/ttyACM1", "a=b.bin", "",
         false, false, false, false, false, false},
        {"--lang de program --all", Command::Program, "", "", "de", true, false, false, false, false, false},
        {"update --yes --firmware-only", Command::Update, "", "", "", false, false, true, true, false, false},
        {"check -h", Command::Check, "", "", "", false, false, false, false, false, true},
        {"--help", Command::None, "", "", "", false, false, false, false, false, true},
        // The short forms users of esptool and dfu-util type, with the value apart or attached.
        {"program -p /dev/ttyACM1 -i a.bin -q", Command::Program, "/dev/ttyACM1", "a.bin", "", false, false,
         false, false, false, false, "", true},
        {"program -p/dev/ttyACM1 -ia.bin", Command::Program, "/dev/ttyACM1", "a.bin", "", false, false, false,
         false, false, false},
        {"program -s DEVSIM0002 --no-progress", Command::Program, "", "", "", false, false, false, false,
         false, false, "DEVSIM0002", false, true},
        {"program --serial=DEVSIM0002 --quiet --json", Command::Program, "", "", "", false, true, false,
         false, false, false, "DEVSIM0002", true},
        {"list -v -q", Command::List, "", "", "", false, false, false, false, true, false, "", true},
        {"-V", Command::None, "", "", "", false, false, false, false, false, false, "", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Options o = cli::ParseOptions(Words(c.line));
        // The streamed word shows what was refused when a valid line is turned down.
        EXPECT_EQ(o.problem, Problem::None) << o.problemWord;
        EXPECT_EQ(o.command, c.command);
        EXPECT_EQ(o.port, c.port);
        EXPECT_EQ(o.image, c.image);
        EXPECT_EQ(o.lang, c.lang);
        EXPECT_EQ(o.all, c.all);
        EXPECT_EQ(o.json, c.json);
        EXPECT_EQ(o.yes, c.yes);
        EXPECT_EQ(o.firmwareOnly, c.firmwareOnly);
        EXPECT_EQ(o.verbose, c.verbose);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.serial, c.serial);
        EXPECT_EQ(o.quiet, c.quiet);
        EXPECT_EQ(o.noProgress, c.noProgress);
        EXPECT_EQ(o.version, c.version);
    }
}

// A command line that says something the tool would not do is refused as a whole, naming the word at fault.
TEST(CliOptions, ProblemsNameTheWordAtFault) {
    // The word is expected in its long form when the option is known, so "program -s" reports
    // --serial, and "--image=" loses its equals sign. An unknown option comes back as typed, value
    // included: --json=1.
    const struct {
        const char* line;
        // Short flags cannot be bundled: -qv is one unknown option, not -q and -v.
        Problem problem;
        const char* word;
        // Holds the command for NotForCommand, the second option for Conflict, and is empty
        // otherwise. The order of a conflicting pair does not follow the typing: --port is named
        // before --all although --all was typed first.
        const char* other;
    } cases[] = {
        {"flash", Problem::UnknownCommand, "flash", ""},
        {"list program", Problem::UnknownCommand, "program", ""},
        {"list --force", Problem::UnknownOption, "--force", ""},
        {"list --json=1", Problem::UnknownOption, "--json=1", ""},
        {"program --port", Problem::MissingValue, "--port", ""},
        {"program --image=", Problem::MissingValue, "--image", ""},
        {"list --all", Problem::NotForCommand, "--all", "list"},
        {"program --yes", Problem::NotForCommand, "--yes", "program"},
        {"check --firmware-only", Problem::NotForCommand, "--firmware-only", "check"},
        {"program --all --port /dev/ttyACM0", Problem::Conflict, "--port", "--all"},
        {"program --serial X --port /dev/ttyACM0", Problem::Conflict, "--serial", "--port"},
        {"program -s X --all", Problem::Conflict, "--serial", "--all"},
        {"program -s", Problem::MissingValue, "--serial", ""},
        {"program -qv", Problem::UnknownOption, "-qv", ""},
        {"program -x", Problem::UnknownOption, "-x", ""},
        {"list --serial X", Problem::NotForCommand, "--serial", "list"},
        {"list --no-progress", Problem::NotForCommand, "--no-progress", "list"},
        {"check -q", Problem::NotForCommand, "--quiet", "check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Options o = cli::ParseOptions(Words(c.line));
        EXPECT_EQ(o.problem, c.problem);
        EXPECT_EQ(o.problemWord, c.word);
        EXPECT_EQ(o.otherWord, c.other);
    }
}

// --lang takes a locale's name as the locale does: the region and the encoding give way to the language;
// Chinese chooses by its script.
TEST(CliLanguage, ALocaleNameFallsBackToItsLanguage) {
    // The mixed case is deliberate input: a match ignores case but returns the code as spelled
    // here, so "fi" gives "FI".
    const std::vector<std::string> shipped = {"FI", "TW", "cn", "de", "en", "pt"};
    // An empty result means no shipped language fits. The region never stands in for the language,
    // so "xx_PT" finds nothing, and "zhx" is not taken for "zh". Hans, CN, SG and plain zh lead to
    // cn; Hant, TW and HK lead to TW.
    const struct {
        const char* typed;
        const char* chosen;
    } cases[] = {
        {"pt", "pt"},          {"PT", "pt"},    {"pt_BR", "pt"},   {"pt-BR", "pt"}, {"pt_BR.UTF-8", "pt"},
        {"de_AT@euro", "de"},  {"fi", "FI"},    {"tw", "TW"},      {"xx", ""},      {"xx_PT", ""},
        {"_pt", ""},           {".UTF-8", ""},  {"zh", "cn"},      {"zh_CN", "cn"}, {"zh-Hans", "cn"},
        {"ZH_sg.UTF-8", "cn"}, {"zh_TW", "TW"}, {"zh-Hant", "TW"}, {"zh_HK", "TW"}, {"zh_Hant_TW", "TW"},
        {"zhx", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(cli::ShippedLanguage(shipped, c.typed), c.chosen);
    }
    // The codes keep the order of the list; only their case changes.
    EXPECT_EQ(cli::JoinedCodes(shipped), "fi tw cn de en pt") << "one case, as any case is taken";
}

} // namespace
