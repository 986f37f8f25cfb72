#include "cli/cli_options.h"

#include <gtest/gtest.h>

namespace {

using cli::Command;
using cli::Options;
using Problem = cli::Options::Problem;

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
    const struct {
        const char* line;
        Command command;
        std::string port, image, lang;
        bool all, json, yes, firmwareOnly, verbose, help;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Options o = cli::ParseOptions(Words(c.line));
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
    }
}

// A command line that says something the tool would not do is refused as a whole, naming the word at fault.
TEST(CliOptions, ProblemsNameTheWordAtFault) {
    const struct {
        const char* line;
        Problem problem;
        const char* word;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Options o = cli::ParseOptions(Words(c.line));
        EXPECT_EQ(o.problem, c.problem);
        EXPECT_EQ(o.problemWord, c.word);
        EXPECT_EQ(o.otherWord, c.other);
    }
}

} // namespace
