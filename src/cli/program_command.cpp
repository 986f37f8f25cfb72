#include "cli/cli_run.h"
#include "cli/cli_text.h"
#include "cli/exit_codes.h"
#include "cli/job_session.h"
#include "cli/json_writer.h"
#include "cli/progress_line.h"
#include "cli/text_table.h"
#include "device/interface_list.h"
#include "platform/device_list.h"

#include <filesystem>

namespace cli {

namespace {

// The interface as discovery lists it now, by the port it has.
AttachedInterface InterfaceOnPort(const std::string& port) {
    std::vector<platform::DeviceInfo> devices;
    if (!port.empty() && platform::ListPresentDevices(devices)) {
        for (AttachedInterface& item : ListInterfaces(devices).interfaces) {
            if (item.port == port)
                return item;
        }
    }
    return {};
}

// Discovery's answer is the one port the job was given.
void PinPort(CSystemContext& context, const std::string& port) {
    context.m_hooks.discoverDevice = [port](CSystemContext& c) {
        c.SetComPort(port);
        c.m_bDeviceSeen = 1;
        return 1;
    };
    context.m_hooks.installDriver = [](CSystemContext&) { return 0; };
}

// A file name's worth of a port: its last component.
std::string PortLabel(const std::string& port) {
    const std::size_t slash = port.find_last_of('/');
    return slash == std::string::npos ? port : port.substr(slash + 1);
}

std::unique_ptr<JobSlot> MakeSlot(const RunContext& run, CJobSession& session, const std::string& label) {
    auto slot = std::make_unique<JobSlot>();
    slot->context = std::make_unique<CSystemContext>();
    PrepareContext(*slot->context, run);
    if (!run.options.image.empty())
        slot->context->m_strImageFile =
            std::filesystem::absolute(run.options.image).lexically_normal().string();
    slot->window =
        std::make_unique<CTerminalWindow>(run.console, *slot->context, label, CTerminalWindow::Answering{});
    slot->window->SetEndSignal(&session.EndSignal());
    slot->context->AttachWindow(slot->window.get());
    return slot;
}

// Starts the job as the programming button does; false when no port was found (the user has been told).
bool Start(JobSlot& slot) {
    slot.startTime = std::chrono::steady_clock::now();
    if (!slot.context->RequestProgramming())
        return false;
    slot.started = true;
    slot.port = slot.context->GetComPort();
    if (slot.instanceId.empty()) {
        const AttachedInterface item = InterfaceOnPort(slot.port);
        slot.instanceId = item.instanceId;
        slot.serial = item.serial;
    }
    return true;
}

ProgramResult ResultOf(const JobSlot& slot) {
    if (!slot.started)
        return {kExitNoDevice, "no-device"};
    return ProgramResultOf(slot.context->m_lastFailure);
}

// The cause of a port that did not open, in the user's words, when the job's own message does not say it.
void TellPortProblem(const RunContext& run, const JobSlot& slot) {
    if (slot.context->m_lastFailure != programming::ProgramFailure::PortNotOpened)
        return;
    std::string text;
    if (slot.context->m_bDeviceMissing)
        text = CliText(run.texts, "err_DeviceGone", {slot.serial.empty() ? slot.port : slot.serial});
    else if (const char* key = PortProblemKey(slot.context->m_comm.Port().OpenProblem()))
        text = CliText(run.texts, key, {slot.context->GetComPort()});
    if (!text.empty())
        run.console.Error(slot.window->Label().empty() ? text : slot.window->Label() + ": " + text);
}

void WriteSlot(JsonWriter& json, const JobSlot& slot) {
    const ProgramResult result = ResultOf(slot);
    const CSystemContext& c = *slot.context;
    json.BeginObject()
        .Field("port", slot.port)
        .Field("serial", slot.serial)
        .Field("image", c.ImageFilePath())
        .Field("imageBytes", c.m_nImageSize.load())
        .Field("bytesSent", static_cast<std::uint32_t>(c.m_nProgressCount.load()))
        .Field("result", std::string(result.name))
        .Field("exitCode", result.exitCode)
        .Field("message", slot.window->LastMessage())
        .Key("seconds")
        .Seconds(slot.started ? slot.Seconds() : 0.0)
        .EndObject();
}

} // namespace

void PrepareContext(CSystemContext& context, const RunContext& run) {
    context.m_hooks.programFolder = [folder = run.programFolder] { return folder; };
    context.m_hooks.systemLanguage = [language = run.language] { return language; };
    context.LoadStartSettings();
    if (run.adjust)
        run.adjust(context);
}

int RunProgram(const RunContext& run) {
    if (run.options.all)
        return RunProgramAll(run);
    CJobSession session(run.console, run.interrupts, CliText(run.texts, "prog_TimeLeft"));
    std::unique_ptr<JobSlot> slot = MakeSlot(run, session, "");
    CSystemContext& c = *slot->context;
    if (!run.options.port.empty())
        PinPort(c, run.options.port);
    // Made once the port opens: a run that reaches no device leaves no log.
    c.m_comm.CreateLogOnOpen({});

    Start(*slot);
    std::vector<JobSlot*> slots = {slot.get()};
    if (slot->started)
        session.WaitAll(slots, true);

    const ProgramResult result = ResultOf(*slot);
    TellPortProblem(run, *slot);
    if (result.exitCode == kExitStopped)
        run.console.Error(CliText(run.texts, "err_Stopped"));
    if (run.options.json) {
        JsonWriter json;
        WriteSlot(json, *slot);
        run.console.Result(json.Text());
    }
    return result.exitCode;
}

int RunProgramAll(const RunContext& run) {
    const CSettingsContext& t = run.texts;
    CJobSession session(run.console, run.interrupts, CliText(t, "prog_TimeLeft"));
    // Discovery as the programming button runs it, the driver binding included; then every port it accepts.
    std::vector<AttachedInterface> targets;
    {
        CSystemContext probe;
        PrepareContext(probe, run);
        probe.FindOrInstall();
        std::vector<platform::DeviceInfo> devices;
        if (platform::ListPresentDevices(devices)) {
            for (AttachedInterface& item : ListInterfaces(devices).interfaces) {
                if (!item.port.empty())
                    targets.push_back(std::move(item));
            }
        }
    }
    if (targets.empty()) {
        run.console.Error(t.GetLangText("ProgramInfo", "Info_NoDevice"));
        if (run.options.json)
            run.console.Result(
                JsonWriter().BeginObject().Key("devices").BeginArray().EndArray().EndObject().Text());
        return kExitNoDevice;
    }

    std::vector<std::unique_ptr<JobSlot>> owned;
    std::vector<JobSlot*> slots;
    for (const AttachedInterface& target : targets) {
        const std::string label = PortLabel(target.port);
        std::unique_ptr<JobSlot> slot = MakeSlot(run, session, label);
        slot->instanceId = target.instanceId;
        slot->serial = target.serial;
        PinPort(*slot->context, target.port);
        slot->context->m_strDeviceId = target.instanceId;
        // One log per device, named after the port, made once the port opens.
        slot->context->m_comm.CreateLogOnOpen(label);
        slots.push_back(slot.get());
        owned.push_back(std::move(slot));
    }
    for (JobSlot* slot : slots)
        Start(*slot);
    const bool completed = session.WaitAll(slots, true);

    int programmed = 0;
    for (JobSlot* slot : slots) {
        TellPortProblem(run, *slot);
        if (ResultOf(*slot).exitCode == kExitOk)
            ++programmed;
    }
    const int total = static_cast<int>(slots.size());
    if (!completed)
        run.console.Error(CliText(t, "err_Stopped"));
    if (run.options.json) {
        JsonWriter json;
        json.BeginObject().Key("devices").BeginArray();
        for (const JobSlot* slot : slots)
            WriteSlot(json, *slot);
        json.EndArray().Field("programmed", programmed).Field("failed", total - programmed).EndObject();
        run.console.Result(json.Text());
    } else {
        std::vector<std::vector<std::string>> rows = {{CliText(t, "col_Port"), CliText(t, "col_Serial"),
                                                       CliText(t, "col_Time"), CliText(t, "col_Result")}};
        for (const JobSlot* slot : slots) {
            std::string message = slot->window->LastMessage();
            if (ResultOf(*slot).exitCode == kExitStopped)
                message = CliText(t, "result_Stopped");
            rows.push_back({slot->port, slot->serial, FormatDuration(slot->Seconds()), message});
        }
        std::string summary = "\n";
        summary += FormatTable(rows);
        summary += CliText(t, "prog_Summary", {std::to_string(programmed), std::to_string(total)});
        summary += '\n';
        run.console.Result(summary);
    }
    if (!completed)
        return kExitStopped;
    return programmed == total ? kExitOk : kExitSomeFailed;
}

} // namespace cli
