// The command line of the firmware update tool: the same system context and jobs as the window, with the
// terminal as their front-end.
#include "cli/cli_run.h"
#include "cli/cli_text.h"
#include "cli/exit_codes.h"
#include "cli/text_table.h"
#include "platform/ascii_case.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/interrupt_watch.h"
#include "platform/terminal.h"
#include "settings/app_paths.h"
#include "settings/language.h"

#include <string>
#include <vector>

namespace {

using namespace cli;

constexpr const char* kProgram = "firmware-update-tool";

// The code of a shipped language file, in its file's spelling; empty when none has that code.
std::string ShippedLanguage(const std::string& folder, const std::string& code) {
    const std::string langs = FixedPath(folder, "/langs");
    for (const platform::DirEntry& entry : platform::ListDirectory(langs)) {
        const std::string& name = entry.name;
        if (entry.isDirectory || name.size() <= 9 || !platform::EqualNoCase(name.substr(0, 5), "lang_") ||
            !platform::EqualNoCase(name.substr(name.size() - 4), ".ini"))
            continue;
        const std::string shipped = name.substr(5, name.size() - 9);
        if (platform::EqualNoCase(shipped, code))
            return shipped;
    }
    return {};
}

struct HelpLine {
    const char* option;
    const char* key;
};

std::string Usage(const CSettingsContext& t, Command command) {
    const auto section = [&](const char* key, const std::vector<HelpLine>& lines) {
        std::vector<std::vector<std::string>> rows;
        for (const HelpLine& line : lines)
            rows.push_back({std::string("  ") + line.option, CliText(t, line.key)});
        return CliText(t, key) + "\n" + FormatTable(rows);
    };
    const std::vector<HelpLine> common = {
        {"--json", "help_OptJson"}, {"--lang CODE", "help_OptLang"}, {"--help", "help_OptHelp"}};
    std::string text = CliText(t, "help_Usage") + " ";
    switch (command) {
    case Command::None:
        text += std::string(kProgram) + " list|program|check|update [OPTIONS]\n";
        text += section("help_Commands", {{"list", "help_List"},
                                          {"program", "help_Program"},
                                          {"check", "help_Check"},
                                          {"update", "help_Update"}});
        text += section("help_Options", {{"--json", "help_OptJson"},
                                         {"--lang CODE", "help_OptLang"},
                                         {"--version", "help_OptVersion"},
                                         {"--help", "help_OptHelp"}});
        break;
    case Command::List:
        text += std::string(kProgram) + " list [--verbose] [--json] [--lang CODE]\n" +
                CliText(t, "help_List") + "\n";
        text += section("help_Options", {{"--verbose", "help_OptVerbose"}, common[0], common[1], common[2]});
        break;
    case Command::Program:
        text += std::string(kProgram) +
                " program [--port PORT | --all] [--image FILE] [--json] [--lang CODE]\n" +
                CliText(t, "help_Program") + "\n";
        text += section("help_Options", {{"--port PORT", "help_OptPort"},
                                         {"--all", "help_OptAll"},
                                         {"--image FILE", "help_OptImage"},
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
    return text;
}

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
    // Before any thread exists: Ctrl-C and SIGTERM become requests that stop the jobs in order.
    platform::InterruptWatch interrupts;
    platform::UseUtf8Output();
    const Options options = ParseOptions(platform::CommandLineArguments(argc, argv));
    CConsole console(options.json);

    CSettingsContext texts;
    texts.m_strAppFolder = GetProgramFolder();
    texts.m_strLanguage = GetSystemLanguageCode();
    if (texts.m_strLanguage.empty())
        texts.m_strLanguage = "en";
    std::string unknownLanguage;
    if (!options.lang.empty()) {
        const std::string shipped = ShippedLanguage(texts.m_strAppFolder, options.lang);
        if (shipped.empty())
            unknownLanguage = options.lang;
        else
            texts.m_strLanguage = shipped;
    }

    if (options.problem != Options::Problem::None || !unknownLanguage.empty()) {
        console.Error(options.problem != Options::Problem::None
                          ? ProblemText(texts, options)
                          : CliText(texts, "err_UnknownLanguage", {unknownLanguage}));
        console.Error(CliText(texts, "err_SeeHelp", {std::string(kProgram) + " --help"}));
        return kExitUsage;
    }
    if (options.version) {
        texts.LoadVersionInfo();
        console.Result(std::string(kProgram) + " " + texts.m_strToolVersion + "\n");
        return kExitOk;
    }
    if (options.help || options.command == Command::None) {
        const std::string usage = Usage(texts, options.command);
        if (options.help) {
            console.Result(usage);
            return kExitOk;
        }
        console.Error(usage);
        return kExitUsage;
    }

    RunContext run{options, texts.m_strAppFolder, texts.m_strLanguage, console, interrupts, texts, false, {}};
    run.canAsk =
        platform::IsTerminal(platform::StdStream::Input) && platform::IsTerminal(platform::StdStream::Error);
    switch (options.command) {
    case Command::List:
        return RunList(run);
    case Command::Program:
        return RunProgram(run);
    case Command::Check:
        return RunCheck(run);
    case Command::Update:
        return RunUpdate(run);
    case Command::None:
        break;
    }
    return kExitUsage;
}
