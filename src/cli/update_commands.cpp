#include "cli/cli_run.h"
#include "cli/cli_text.h"
#include "cli/exit_codes.h"
#include "cli/job_session.h"
#include "cli/json_writer.h"
#include "cli/text_table.h"
#include "settings/app_paths.h"
#include "settings/program_locations.h"
#include "update/update_outcome.h"

#include <atomic>

namespace cli {

namespace {

// What the service publishes for one product against what is installed, by the update's own rule: an
// installed version without major and minor counts as none, and only a newer published one is fetched.
struct ProductState {
    std::string installed;
    std::string newest; // empty: the service lists none
    bool updateAvailable = false;
    bool forThisSystem = true; // false: the last update found the newest published for another system only
};

ProductState StateOf(const std::vector<SoftVersionInfo>& list, const VersionNumber& installed,
                     const std::string& installedText) {
    ProductState state;
    state.installed = installedText;
    if (list.empty())
        return state;
    SoftVersionInfo chosen = list.front();
    if (list.size() > 1)
        SelectNewestVersion(list, chosen);
    state.newest = chosen.versionNo;
    state.updateAvailable = !(installed.IsSet() && installed >= ParseVersion(chosen.versionNo));
    return state;
}

int EndedEarly(const RunContext& run, const char* result, int code, const std::string& message);

std::unique_ptr<JobSlot> MakeUpdateSlot(const RunContext& run, CJobSession& session) {
    auto slot = std::make_unique<JobSlot>();
    slot->context = std::make_unique<CSystemContext>();
    PrepareContext(*slot->context, run);
    slot->context->LoadSiteConfig();
    CTerminalWindow::Answering answering;
    answering.assumeYes = run.options.yes;
    answering.canAsk = run.canAsk;
    slot->window = std::make_unique<CTerminalWindow>(run.console, *slot->context, "", answering);
    slot->window->SetEndSignal(&session.EndSignal());
    slot->context->AttachWindow(slot->window.get());
    // A command ends when its work is done: after installing a new tool it says so and leaves the next start
    // to the user; after starting the system's installer it writes its result and ends, rather than being
    // ended by the worker before it could.
    slot->context->m_systemCalls.restartTool = nullptr;
    slot->context->m_systemCalls.endProcess = nullptr;
    return slot;
}

// Runs the update slot's job as the update button does and waits for it; false when stopped. A download in
// flight is shown on a live line, as program shows its transfer; a log gets the step messages only.
bool RunToEnd(JobSlot& slot, CJobSession& session, const CConsole& console) {
    slot.startTime = std::chrono::steady_clock::now();
    if (!slot.context->RequestUpdate())
        return true;
    slot.started = true;
    const CSystemContext& c = *slot.context;
    slot.progress = [&c](std::uint64_t& done, std::uint64_t& total) {
        total = c.m_nDownloadTotal.load();
        done = c.m_nDownloadReceived.load();
        return total != 0;
    };
    std::vector<JobSlot*> slots = {&slot};
    return session.WaitAll(slots, console.Live());
}

int Stopped(const RunContext& run) {
    // A stopped check or update leaves no port behind, only what was already written.
    const std::string stopped = CliText(run.texts, "err_StoppedUpdate");
    run.console.Error(stopped);
    return EndedEarly(run, "stopped", StoppedExitCode(run.interrupts.Terminated()), stopped);
}

void WriteProduct(JsonWriter& json, const char* key, const ProductState& state) {
    json.Key(key)
        .BeginObject()
        .Key("installed")
        .StringOrNull(state.installed)
        .Key("newest")
        .StringOrNull(state.newest)
        .Field("updateAvailable", state.updateAvailable)
        .Field("forThisSystem", state.forThisSystem)
        .EndObject();
}

// How a step ended, as the update's summary names it.
StepOutcome OutcomeOf(bool done, std::int32_t isNewest, std::int32_t failure) {
    if (done)
        return isNewest != 0 ? StepOutcome::AlreadyNewest : StepOutcome::Updated;
    if (failure & FAIL_DOWNLOAD)
        return StepOutcome::DownloadFailed;
    if (failure & FAIL_UNZIP)
        return StepOutcome::UnzipFailed;
    return StepOutcome::NoVersion;
}

const char* OutcomeName(StepOutcome outcome) {
    switch (outcome) {
    case StepOutcome::Updated:
        return "updated";
    case StepOutcome::AlreadyNewest:
        return "up-to-date";
    case StepOutcome::NoVersion:
        return "no-version";
    case StepOutcome::DownloadFailed:
        return "download-failed";
    case StepOutcome::UnzipFailed:
        return "unzip-failed";
    }
    return "";
}

// The document of a run that ended before its outcome could be told step by step.
int EndedEarly(const RunContext& run, const char* result, int code, const std::string& message) {
    if (run.options.json)
        run.console.Result(JsonWriter()
                               .BeginObject()
                               .Field("result", std::string(result))
                               .Field("exitCode", code)
                               .Key("message")
                               .StringOrNull(message)
                               .EndObject()
                               .Text());
    return code;
}

bool Failed(StepOutcome outcome) {
    return outcome == StepOutcome::DownloadFailed || outcome == StepOutcome::UnzipFailed;
}

} // namespace

int RunCheck(const RunContext& run) {
    CJobSession session(run.console, run.interrupts, {});
    std::unique_ptr<JobSlot> slot = MakeUpdateSlot(run, session);
    std::atomic<std::int32_t> queryResult{0};
    // The update's service conversation alone: nothing is downloaded.
    slot->context->m_hooks.updateJob = [&queryResult](CSystemContext& c) {
        queryResult = c.QueryServer();
        if (!c.m_bStopRequested)
            c.ShowQueryResult(queryResult);
    };
    if (!RunToEnd(*slot, session, run.console))
        return Stopped(run);
    // The service could not be asked (no site configured, no connection, an error answer): said already.
    if (queryResult != 0)
        return EndedEarly(run, "service-error", kExitService, slot->window->LastMessage());

    const CSystemContext& c = *slot->context;
    ProductState tool = StateOf(c.m_toolVersionList, c.m_toolVersion, c.m_strToolVersion);
    // Offering it again would make a "check, then update" loop download it for ever.
    if (tool.updateAvailable && !tool.newest.empty() && tool.newest == c.ToolVersionForOtherSystem()) {
        tool.updateAvailable = false;
        tool.forThisSystem = false;
    }
    const ProductState firmware =
        StateOf(c.m_firmwareVersionList, c.m_firmwareVersion, c.m_strFirmwareVersion);
    const bool available = tool.updateAvailable || firmware.updateAvailable;
    const CSettingsContext& t = run.texts;
    if (run.options.json) {
        JsonWriter json;
        json.BeginObject();
        WriteProduct(json, "tool", tool);
        WriteProduct(json, "firmware", firmware);
        json.Field("updateAvailable", available).EndObject();
        run.console.Result(json.Text());
    } else {
        const auto row = [&](const char* key, const ProductState& s) {
            return std::vector<std::string>{CliText(t, key), s.installed.empty() ? "-" : s.installed,
                                            s.newest.empty() ? CliText(t, "check_NoVersion") : s.newest,
                                            s.updateAvailable ? CliText(t, "check_Newer")
                                            : s.forThisSystem ? ""
                                                              : CliText(t, "check_OtherSystem")};
        };
        run.console.Result(FormatTable({{"", CliText(t, "col_Installed"), CliText(t, "col_Newest"), ""},
                                        row("check_Tool", tool),
                                        row("check_Firmware", firmware)}) +
                           CliText(t, available ? "check_UpdateAvailable" : "check_UpToDate") + "\n");
    }
    return available ? kExitUpdateAvailable : kExitOk;
}

int RunUpdate(const RunContext& run) {
    CJobSession session(run.console, run.interrupts, {});
    std::unique_ptr<JobSlot> slot = MakeUpdateSlot(run, session);
    std::atomic<std::int32_t> queryResult{0};
    std::atomic<bool> firmwareDone{false};
    if (run.options.firmwareOnly) {
        // The firmware step of the update alone; the tool is left as it is.
        slot->context->m_hooks.updateJob = [&](CSystemContext& c) {
            queryResult = c.QueryServer();
            if (c.m_bStopRequested)
                return;
            c.ShowQueryResult(queryResult);
            if (queryResult != 0)
                return;
            platform::FolderLock folder;
            if (!c.HoldProgramFolder(folder))
                return;
            c.m_bJobRunning = 1;
            firmwareDone = c.UpdateFirmware(c.m_strDownloadUrl, FixedPath(c.m_strAppFolder, kPackagesFolder));
            c.m_bJobRunning = 0;
            if (c.m_bStopRequested)
                return;
            c.ShowStatus(c.StepSummary(UpdateProduct::Firmware, firmwareDone, c.m_bFirmwareIsNewest,
                                       c.m_nFirmwareFailure, c.m_strFirmwareVersion),
                         false);
        };
    } else {
        slot->context->m_hooks.updateJob = [&queryResult](CSystemContext& c) {
            queryResult = UpdateThreadProc(&c);
        };
    }
    if (!RunToEnd(*slot, session, run.console))
        return Stopped(run);
    // The service could not be asked (no site configured, no connection, an error answer): said already.
    if (queryResult != 0)
        return EndedEarly(run, "service-error", kExitService, slot->window->LastMessage());

    const CSystemContext& c = *slot->context;
    if (c.m_bFolderBusy)
        return EndedEarly(run, "folder-busy", kExitUpdateFailed, slot->window->LastMessage());
    const StepOutcome firmware =
        OutcomeOf(run.options.firmwareOnly ? firmwareDone.load() : c.m_nFirmwareFailure == 0,
                  c.m_bFirmwareIsNewest, c.m_nFirmwareFailure);
    const StepOutcome tool = OutcomeOf(c.m_nToolFailure == 0, c.m_bToolIsNewest, c.m_nToolFailure);
    // The tool package judged not installable is said in the summary; an installer that ran and failed
    // fails the update.
    const bool offered =
        tool == StepOutcome::Updated && c.m_toolPackage.verdict == ToolPackageVerdict::Installable;
    // Nothing of a package for another system was taken: it is no update of this tool.
    const bool otherSystem =
        tool == StepOutcome::Updated && c.m_toolPackage.verdict == ToolPackageVerdict::ForOtherSystem;
    const bool accepted = offered && !slot->window->QuestionRefused() && slot->window->QuestionAnswer() == 1;
    const bool handedOver = c.m_bToolInstalled || c.m_bInstallerStarted;
    const bool failed =
        Failed(firmware) || (!run.options.firmwareOnly && (Failed(tool) || (accepted && !handedOver)));
    // The new image only waits in the program folder: the device still has the old one.
    if (firmware == StepOutcome::Updated)
        run.console.Message(CliText(run.texts, "update_FirmwareReady", {std::string(kProgram) + " program"}));
    if (run.options.json) {
        JsonWriter json;
        json.BeginObject();
        if (!run.options.firmwareOnly)
            json.Key("tool")
                .BeginObject()
                .Field("result", std::string(otherSystem ? "not-for-this-system" : OutcomeName(tool)))
                .Key("version")
                .StringOrNull(c.m_strToolVersion)
                .EndObject();
        json.Key("firmware")
            .BeginObject()
            .Field("result", std::string(OutcomeName(firmware)))
            .Key("version")
            .StringOrNull(c.m_strFirmwareVersion)
            .EndObject();
        if (!run.options.firmwareOnly) {
            const char* installer = tool != StepOutcome::Updated      ? "none"
                                    : !offered                        ? "not-offered"
                                    : slot->window->QuestionRefused() ? "not-asked"
                                    : !accepted                       ? "declined"
                                    : c.m_bToolInstalled              ? "installed"
                                    : c.m_bInstallerStarted           ? "started"
                                                                      : "failed";
            json.Field("installer", std::string(installer));
        }
        json.EndObject();
        run.console.Result(json.Text());
    }
    return failed ? kExitUpdateFailed : kExitOk;
}

} // namespace cli
