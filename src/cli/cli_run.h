#pragma once

#include "app/system_context.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "platform/interrupt_watch.h"

#include <functional>
#include <string>

namespace cli {

// The installed command's name, as messages tell the user to run it.
inline constexpr const char* kProgram = "firmware-update-tool";

// What every subcommand starts from.
struct RunContext {
    const Options& options;
    std::string programFolder;
    std::string language;
    CConsole& console;
    platform::InterruptWatch& interrupts;
    // The texts of the chosen language, for messages outside any job.
    const CSettingsContext& texts;
    // Someone at the terminal can answer a question (standard input and error are a terminal).
    bool canAsk = false;
    // Applied to every system context the run makes, after its start-up settings (tests shorten waits and
    // stand in for the system here).
    std::function<void(CSystemContext&)> adjust;
};

// A system context in the front-end's start-up order: language, program folder, versions and fonts.
void PrepareContext(CSystemContext& context, const RunContext& run);

int RunList(const RunContext& run);
int RunProgram(const RunContext& run);
int RunProgramAll(const RunContext& run);
int RunCheck(const RunContext& run);
int RunUpdate(const RunContext& run);

} // namespace cli
