/*
 * Turns the argument list into an Options value in one pass and then checks the combination. Each
 * argument is first brought to a long name with an optional value, then taken as the subcommand or
 * an option, and accepted options are also kept in a list. Only after the loop are they held
 * against the subcommand and each other, because an option may precede the subcommand. Errors do
 * not stop the parse: Fail records the first one in the result, so callers must look at its
 * problem field.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <array>

namespace cli {

namespace {

struct CommandWord {
    const char* word;
    Command command;
};
constexpr std::array kCommands = {
    CommandWord{"list", Command::List}, CommandWord{"program", Command::Program},
    CommandWord{"check", Command::Check}, CommandWord{"update", Command::Update}};

// Short options as esptool, dfu-util and fwupdmgr users type them.
struct ShortOption {
    // Two characters with the dash, because ParseOptions compares it with the first two of an
    // argument.
    const char* letter;
    const char* option;
};
constexpr std::array kShortOptions = {ShortOption{"-h", "--help"},    ShortOption{"-V", "--version"},
                                      ShortOption{"-v", "--verbose"}, ShortOption{"-q", "--quiet"},
                                      ShortOption{"-p", "--port"},    ShortOption{"-i", "--image"},
                                      ShortOption{"-s", "--serial"}};

// Which subcommands take an option; every one takes --help, --json and --lang.
bool Applies(const std::string& option, Command command) {
    // Options not named in these tests, --help, --version, --json and --lang, fall through to
    // true. A new option for one subcommand therefore needs a test here, or all of them accept it.
    if (option == "--verbose")
        return command == Command::List;
    if (option == "--quiet")
        return command == Command::List || command == Command::Program;
    if (option == "--port" || option == "--image" || option == "--all" || option == "--serial" ||
        option == "--no-progress" || option == "--dry-run")
        return command == Command::Program;
    if (option == "--yes" || option == "--firmware-only")
        return command == Command::Update;
    return true;
}

bool TakesValue(const std::string& option) {
    return option == "--lang" || option == "--port" || option == "--image" || option == "--serial";
}

// Must stay in step with the assignments in ParseOptions: a name listed here without a branch
// there would be accepted and have no effect.
bool Known(const std::string& option) {
    static const std::array kOptions = {
        "--help", "--version", "--json",   "--verbose", "--all",           "--yes",         "--lang",
        "--port", "--image",   "--serial", "--quiet",   "--firmware-only", "--no-progress", "--dry-run"};
    return std::ranges::find(kOptions, option) != kOptions.end();
}

void Fail(Options& options, Options::Problem problem, const std::string& word,
          const std::string& other = {}) {
    // The first problem wins; later ones are often only its consequences. With "--all --port COM3
    // --serial X" three pairs clash, and only --port against --all is reported.
    if (options.problem != Options::Problem::None)
        return;
    options.problem = problem;
    options.problemWord = word;
    options.otherWord = other;
}

} // namespace

const char* CommandName(Command command) {
    for (const CommandWord& c : kCommands) {
        if (c.command == command)
            return c.word;
    }
    // Reached for Command::None, which has no word in the table.
    return "";
}

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    std::vector<std::string> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string arg = arguments[i];
        std::string value;
        bool inlineValue = false;
        if (arg.starts_with("--")) {
            // Only the first equals sign splits: "--image=a=b.bin" gives the option "--image" and
            // the value "a=b.bin".
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                inlineValue = true;
            }
        }
        if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') {
            // "-p PORT" and "-pPORT" alike; a flag's letter stands alone.
            const auto found = std::ranges::find_if(
                kShortOptions, [&](const ShortOption& s) { return arg.compare(0, 2, s.letter) == 0; });
            // Letters of flags cannot be bundled. "-pCOM3" becomes --port with the value COM3, but
            // "-vq" stays as it is, because --verbose takes no value, and is then reported as an
            // unknown option.
            if (found != kShortOptions.end() && (arg.size() == 2 || TakesValue(found->option))) {
                if (arg.size() > 2) {
                    value = arg.substr(2);
                    inlineValue = true;
                }
                arg = found->option;
            }
        }
        if (!arg.starts_with("-")) {
            // There is one subcommand and no other plain word: in "program fw.bin" the second word
            // is the one reported.
            if (options.command != Command::None) {
                Fail(options, Options::Problem::UnknownCommand, arg);
                continue;
            }
            const auto found =
                std::ranges::find_if(kCommands, [&](const CommandWord& c) { return arg == c.word; });
            if (found == kCommands.end())
                Fail(options, Options::Problem::UnknownCommand, arg);
            else
                options.command = found->command;
            continue;
        }
        if (!Known(arg)) {
            // Reports the argument as typed, since arg may have lost its value by now:
            // "--colour=red" is named whole.
            Fail(options, Options::Problem::UnknownOption, arguments[i]);
            continue;
        }
        if (TakesValue(arg) && !inlineValue) {
            if (i + 1 >= arguments.size()) {
                Fail(options, Options::Problem::MissingValue, arg);
                continue;
            }
            // Advancing i consumes the value, so that the next round does not read it as a
            // subcommand.
            value = arguments[++i];
        } else if (!TakesValue(arg) && inlineValue) {
            // A flag given a value, such as "--json=1", is refused rather than having the value
            // dropped.
            Fail(options, Options::Problem::UnknownOption, arguments[i]);
            continue;
        }
        // Catches "--port=" as well as an empty separate argument. The conflict checks below read
        // an empty string as an option not given, so an empty value must not get through.
        if (TakesValue(arg) && value.empty()) {
            Fail(options, Options::Problem::MissingValue, arg);
            continue;
        }
        // Only options that passed every check above get here. A repeated one is listed again and
        // its last value stays: "--port COM3 --port COM4" leaves COM4.
        given.push_back(arg);
        if (arg == "--help")
            options.help = true;
        else if (arg == "--version")
            options.version = true;
        else if (arg == "--json")
            options.json = true;
        else if (arg == "--verbose")
            options.verbose = true;
        else if (arg == "--all")
            options.all = true;
        else if (arg == "--yes")
            options.yes = true;
        else if (arg == "--firmware-only")
            options.firmwareOnly = true;
        else if (arg == "--lang")
            options.lang = value;
        else if (arg == "--port")
            options.port = value;
        else if (arg == "--image")
            options.image = value;
        else if (arg == "--serial")
            options.serial = value;
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg == "--no-progress")
            options.noProgress = true;
        else if (arg == "--dry-run")
            options.dryRun = true;
    }
    // An option of another subcommand says the user meant something else than will be done.
    if (options.command != Command::None) {
        // For "--yes program" this reports --yes with "program" as the other word. Without a
        // subcommand there is nothing to compare with, and the check is skipped.
        for (const std::string& option : given) {
            if (!Applies(option, options.command))
                Fail(options, Options::Problem::NotForCommand, option, CommandName(options.command));
        }
    }
    // The first word becomes problemWord and the second otherWord, the order in which a message
    // can name them.
    if (options.all && !options.port.empty())
        Fail(options, Options::Problem::Conflict, "--port", "--all");
    if (!options.serial.empty() && !options.port.empty())
        Fail(options, Options::Problem::Conflict, "--serial", "--port");
    if (!options.serial.empty() && options.all)
        Fail(options, Options::Problem::Conflict, "--serial", "--all");
    // A check of one chosen interface; a bench checks each with its --serial.
    if (options.dryRun && options.all)
        Fail(options, Options::Problem::Conflict, "--dry-run", "--all");
    return options;
}

} // namespace cli
