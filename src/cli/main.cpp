// The command line of the firmware update tool: the same system context and jobs as the window, with the
// terminal as their front-end.
#include "cli/cli_run.h"
#include "cli/cli_text.h"
#include "cli/exit_codes.h"
#include "cli/json_writer.h"
#include "cli/language_choice.h"
#include "cli/text_table.h"
#include "platform/command_line.h"
#include "platform/interrupt_watch.h"
#include "platform/library_search.h"
#include "platform/terminal.h"
#include "settings/app_paths.h"
#include "settings/language.h"
#include "settings/package_version.h"

#include <string>
#include <vector>

namespace {

using namespace cli;

// A run refused before any command began, as one document when a script asked for one.
int RefuseUsage(CConsole& console, bool json, const std::vector<std::string>& lines) {
    // A JSON document carries only the first line as its message, so the cause has to come first
    // and the pointer to the help after it. The list must not be empty, because front() is taken
    // from it.
    for (const std::string& line : lines)
        console.Error(line);
    if (json)
        console.Result(JsonWriter()
                           .BeginObject()
                           .Field("result", std::string("usage-error"))
                           .Field("exitCode", kExitUsage)
                           .Field("message", lines.front())
                           .EndObject()
                           .Text());
    return kExitUsage;
}

// One row of a help section: the option as it is typed, the same in each language, and the key of
// its translated description.
struct HelpLine {
    const char* option;
    const char* key;
};

// Puts together the help of one command, or of the whole program for Command::None. Synopses and
// option words are literals while the descriptions are looked up by key, so an option added to a
// command needs both its synopsis and its rows changed here.
std::string Usage(const CSettingsContext& t, Command command, const std::vector<std::string>& languages) {
    // Heading and table in one; the two leading spaces set the options in under their heading.
    const auto section = [&](const char* key, const std::vector<HelpLine>& lines) {
        std::vector<std::vector<std::string>> rows;
        for (const HelpLine& line : lines)
            rows.push_back({std::string("  ") + line.option, CliText(t, line.key)});
        return CliText(t, key) + "\n" + FormatTable(rows);
    };
    // Picked by index below, so the order matters: 0 is --json, 1 is --lang, 2 is --help. An entry
    // put in front would shift the indices. The help of check prints the whole vector and would
    // show a new entry by itself; the other commands would not.
    const std::vector<HelpLine> common = {
        {"--json", "help_OptJson"}, {"--lang CODE", "help_OptLang"}, {"-h, --help", "help_OptHelp"}};
    std::string text = CliText(t, "help_Usage") + " ";
    switch (command) {
    case Command::None:
        text += std::string(kProgram) + " list|program|check|update [OPTIONS]\n";
        text += section("help_Commands", {{"list", "help_List"},
                                          {"program", "help_Program"},
                                          {"check", "help_Check"},
                                          {"update", "help_Update"}});
        // Spelled out instead of taken from common, because --version, listed only in the help
        // without a command, stands between --lang and --help.
        text += section("help_Options", {{"--json", "help_OptJson"},
                                         {"--lang CODE", "help_OptLang"},
                                         {"-V, --version", "help_OptVersion"},
                                         {"-h, --help", "help_OptHelp"}});
        break;
    case Command::List:
        text += std::string(kProgram) + " list [-v|--verbose] [-q|--quiet] [--json] [--lang CODE]\n" +
                CliText(t, "help_List") + "\n";
        text += section("help_Options", {{"-v, --verbose", "help_OptVerbose"},
                                         {"-q, --quiet", "help_OptQuiet"},
                                         common[0],
                                         common[1],
                                         common[2]});
        break;
    case Command::Program:
        text += std::string(kProgram) +
                " program [-p PORT | -s SERIAL | --all] [-i FILE] [--dry-run] [-q|--quiet] [--no-progress] "
                "[--json] [--lang CODE]\n" +
                CliText(t, "help_Program") + "\n";
        text += section("help_Options", {{"-p, --port PORT", "help_OptPort"},
                                         {"-s, --serial SERIAL", "help_OptSerial"},
                                         {"--all", "help_OptAll"},
                                         {"-i, --image FILE", "help_OptImage"},
                                         {"--dry-run", "help_OptDryRun"},
                                         {"-q, --quiet", "help_OptQuiet"},
                                         {"--no-progress", "help_OptNoProgress"},
                                         common[0],
                                         common[1],
                                         common[2]});
        break;
    case Command::Check:
        text += std::string(kProgram) + " check [--json] [--lang CODE]\n" + CliText(t, "help_Check") + "\n";
        text += section("help_Options", common);
        break;
    case Command::Update:
        text += std::string(kProgram) + " update [--firmware-only] [--yes] [--json] [--lang CODE]\n" +
                CliText(t, "help_Update") + "\n";
        text += section("help_Options", {{"--firmware-only", "help_OptFirmwareOnly"},
                                         {"--yes", "help_OptYes"},
                                         common[0],
                                         common[1],
                                         common[2]});
        break;
    }
    // Without any language file in the program folder the line is left out, as it would name no
    // codes.
    if (!languages.empty())
        text += CliText(t, "err_KnownLanguages", {JoinedCodes(languages)}) + "\n";
    return text;
}

// Turns what the parser recorded into one sentence. NotForCommand and Conflict name two words and
// so need otherWord as well. For Problem::None the text is empty; main asks only when there is a
// problem.
std::string ProblemText(const CSettingsContext& t, const Options& options) {
    switch (options.problem) {
    case Options::Problem::UnknownCommand:
        return CliText(t, "err_UnknownCommand", {options.problemWord});
    case Options::Problem::UnknownOption:
        return CliText(t, "err_UnknownOption", {options.problemWord});
    case Options::Problem::MissingValue:
        return CliText(t, "err_MissingValue", {options.problemWord});
    case Options::Problem::NotForCommand:
        return CliText(t, "err_NotForCommand", {options.problemWord, options.otherWord});
    case Options::Problem::Conflict:
        return CliText(t, "err_Conflict", {options.problemWord, options.otherWord});
    case Options::Problem::None:
        break;
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    // Before any library is loaded on first use: none may come from beside the program.
    platform::LoadLibrariesFromSystemOnly();
    // Before any thread exists: Ctrl-C and SIGTERM become requests that stop the jobs in order.
    platform::InterruptWatch interrupts;
    // Ended before the watch is: the console is put back on every return, a stop by Ctrl-C included.
    const platform::ConsoleSetup consoleSetup;
    // Parsing records a problem in the options instead of telling it: the console needs the json
    // and quiet flags first, and the message needs the language, so the refusal waits until both
    // are set.
    const Options options = ParseOptions(platform::CommandLineArguments(argc, argv));
    CConsole console(options.json, options.quiet);

    CSettingsContext texts;
    texts.m_strAppFolder = GetProgramFolder();
    texts.m_strLanguage = GetSystemLanguageCode();
    // A system that yields no language code gets English, so the language is set in any case
    // before the first CliText call.
    if (texts.m_strLanguage.empty())
        texts.m_strLanguage = "en";
    std::string unknownLanguage;
    std::vector<std::string> shipped;
    // The folder is listed only when the codes are needed, to match --lang or to name them in a
    // help text. Other runs skip the reading.
    if (!options.lang.empty() || options.help || options.command == Command::None)
        shipped = ShippedLanguages(texts.m_strAppFolder);
    // An unknown code is kept for later, so that a parsing problem is told before it; messages
    // then stay in the system's language. A match takes the spelling of the file: with pt shipped,
    // pt_BR.UTF-8 is cut to pt_BR, then to pt, and m_strLanguage becomes pt.
    if (!options.lang.empty()) {
        const std::string code = ShippedLanguage(shipped, options.lang);
        if (code.empty())
            unknownLanguage = options.lang;
        else
            texts.m_strLanguage = code;
    }

    // Built after the language choice, so that a refusal is already in the language asked for with
    // --lang. Both refusals below end with it.
    const std::string seeHelp = CliText(texts, "err_SeeHelp", {std::string(kProgram) + " --help"});
    if (options.problem != Options::Problem::None)
        return RefuseUsage(console, options.json, {ProblemText(texts, options), seeHelp});
    if (!unknownLanguage.empty())
        return RefuseUsage(console, options.json,
                           {CliText(texts, "err_UnknownLanguage", {unknownLanguage}) + " " +
                                CliText(texts, "err_KnownLanguages", {JoinedCodes(shipped)}),
                            seeHelp});
    // Placed after both refusals, so that asking for the version does not hide a wrong option, and
    // before the help, so that it wins when both are given.
    if (options.version) {
        texts.LoadVersionInfo();
        console.Result(std::string(kProgram) + " " + texts.m_strToolVersion + " (" +
                       CliText(texts, "version_Package", {PackageVersion()}) + ")\n");
        return kExitOk;
    }
    // The same text ends in two ways. Asked for, it is the result and a success; when the command
    // is merely absent, it is a refusal with kExitUsage, and in JSON mode the whole usage text
    // becomes the message.
    if (options.help || options.command == Command::None) {
        const std::string usage = Usage(texts, options.command, shipped);
        if (options.help) {
            console.Result(usage);
            return kExitOk;
        }
        return RefuseUsage(console, options.json, {usage});
    }

    // Folder and language must be final by now: PrepareContext hands both to a job's system
    // context through its hooks, so the jobs use the language chosen here.
    RunContext run{options, texts.m_strAppFolder, texts.m_strLanguage, console, interrupts, texts, false, {}};
    // Asking takes a terminal to read from and one to show the question on. Standard output is not
    // tested, so a run whose result goes into a pipe can still ask. PrepareContext passes this on
    // to the driver installation, which fails instead of waiting when nobody can answer.
    run.canAsk =
        platform::IsTerminal(platform::StdStream::Input) && platform::IsTerminal(platform::StdStream::Error);
    int code = kExitUsage;
    // Command::None has already returned with the usage text; its case only completes the switch.
    // The other cases each replace the starting value of code.
    switch (options.command) {
    case Command::List:
        code = RunList(run);
        break;
    case Command::Program:
        code = RunProgram(run);
        break;
    case Command::Check:
        code = RunCheck(run);
        break;
    case Command::Update:
        code = RunUpdate(run);
        break;
    case Command::None:
        break;
    }
    // A stop SIGTERM asked for ends with SIGTERM's code, whichever command it stopped.
    return code == kExitStopped ? StoppedExitCode(interrupts.Terminated()) : code;
}
