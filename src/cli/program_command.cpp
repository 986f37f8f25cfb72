#include "cli/cli_run.h"
#include "cli/cli_text.h"
#include "cli/exit_codes.h"
#include "cli/job_session.h"
#include "cli/json_writer.h"
#include "cli/port_reason.h"
#include "cli/program_report.h"
#include "cli/progress_line.h"
#include "cli/text_table.h"
#include "device/interface_list.h"
#include "platform/ascii_case.h"
#include "platform/device_list.h"
#include "platform/file_system.h"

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

// A port that discovery passes over is opened when the user names it, but not without saying why it was
// passed over.
void WarnWhenNotTheInterface(const RunContext& run, const std::string& port) {
    std::vector<platform::DeviceInfo> devices;
    if (!platform::ListPresentDevices(devices))
        return;
    for (const RejectedPort& rejected : ListInterfaces(devices).rejected) {
        if (rejected.port == port) {
            run.console.Error(CliText(run.texts, "warn_PortNotInterface",
                                      {port, CliText(run.texts, ReasonKey(rejected.why))}));
            return;
        }
    }
}

// Discovery as the programming button runs it, the driver binding included; then every port it accepts.
// `needsAdministrator`: the interface is there without a port, and only an administrator can install its
// driver.
std::vector<AttachedInterface> AttachedWithPorts(const RunContext& run, bool& needsAdministrator) {
    std::vector<AttachedInterface> targets;
    CSystemContext probe;
    PrepareContext(probe, run);
    probe.FindOrInstall();
    needsAdministrator = probe.DriverNeedsAdministrator();
    std::vector<platform::DeviceInfo> devices;
    if (platform::ListPresentDevices(devices)) {
        for (AttachedInterface& item : ListInterfaces(devices).interfaces) {
            if (!item.port.empty())
                targets.push_back(std::move(item));
        }
    }
    return targets;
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

// The job programs this interface and follows it by its identity across the mode switch.
void PinInterface(JobSlot& slot, const AttachedInterface& target) {
    slot.instanceId = target.instanceId;
    slot.serial = target.serial;
    slot.product = target.product;
    PinPort(*slot.context, target.port);
    slot.context->m_strDeviceId = target.instanceId;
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
        slot->context->m_strImageFile = platform::AbsolutePath(run.options.image);
    slot->window =
        std::make_unique<CTerminalWindow>(run.console, *slot->context, label, CTerminalWindow::Answering{});
    slot->window->HoldMessages();
    slot->window->SetEndSignal(&session.EndSignal());
    slot->context->AttachWindow(slot->window.get());
    return slot;
}

// Starts the job as the programming button does; false when no port was found.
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
        slot.product = item.product;
    }
    return true;
}

ProgramResult ResultOf(const JobSlot& slot) {
    if (!slot.started)
        return {kExitNoDevice, "no-device"};
    return ProgramResultOf(slot.context->m_lastFailure);
}

// Why a port did not open, in the user's words, when the job's own message does not say it; empty otherwise.
std::string PortCause(const RunContext& run, const JobSlot& slot) {
    if (slot.context->m_lastFailure != programming::ProgramFailure::PortNotOpened)
        return {};
    if (slot.context->m_bDeviceMissing)
        return CliText(run.texts, "err_DeviceGone", {slot.serial.empty() ? slot.port : slot.serial});
    if (const char* key = PortProblemKey(slot.context->m_comm.Port().OpenProblem()))
        return CliText(run.texts, key, {slot.context->GetComPort()});
    return {};
}

// The program folder's firmware version, when the image is the folder's and a version is recorded; a record
// per device serial needs it.
std::string ImageVersion(const RunContext& run, const CSystemContext& c) {
    if (!run.options.image.empty() || !c.m_firmwareVersion.IsSet())
        return {};
    return c.m_strFirmwareVersion;
}

// "Image DOWNLOAD.bin: 102400 bytes, MD5 ..., firmware version V2.0.0."
std::string ImageLine(const RunContext& run, const ProgramReport& report) {
    if (!report.imageBytes || report.imageMd5.empty())
        return {};
    const std::string name = run.options.image.empty() ? report.image : run.options.image;
    const std::string bytes = std::to_string(*report.imageBytes);
    return report.imageVersion.empty()
               ? CliText(run.texts, "prog_Image", {name, bytes, report.imageMd5})
               : CliText(run.texts, "prog_ImageVersion", {name, bytes, report.imageMd5, report.imageVersion});
}

// What the user does after a job that did not succeed; nullptr when the message already says it.
const char* NextStepKey(const JobSlot& slot) {
    const programming::ProgramFailure failure = slot.context->m_lastFailure;
    // Asked only for a job that started: a stop may have left the device half programmed.
    if (failure == programming::ProgramFailure::Stopped)
        return "next_ProgramAgain";
    if (programming::IsDeviceFailure(failure) ||
        (failure == programming::ProgramFailure::PortNotOpened && slot.context->m_bDeviceMissing))
        return "next_Reconnect";
    return nullptr;
}

// How a job ended, with the cause beside the job's message.
ProgramReport ReportOf(const RunContext& run, const JobSlot& slot) {
    const CSystemContext& c = *slot.context;
    ProgramReport report;
    report.port = slot.port;
    report.serial = slot.serial;
    report.image = c.ImageFilePath();
    if (slot.started)
        report.imageBytes = c.m_nImageSize.load();
    report.bytesSent = static_cast<std::uint32_t>(c.m_nProgressCount.load());
    report.result = ResultOf(slot);
    report.seconds = slot.started ? slot.Seconds() : 0.0;
    report.log = c.m_comm.LogPath();
    if (slot.started && c.m_nImageSize.load() > 0) {
        report.imageMd5 = c.m_strImageDigest;
        report.imageVersion = ImageVersion(run, c);
    }
    if (report.result.exitCode != kExitOk && slot.started) {
        if (const char* next = NextStepKey(slot))
            report.nextStep = CliText(run.texts, next);
    }
    if (report.result.exitCode == kExitStopped) {
        report.result.exitCode = StoppedExitCode(run.interrupts.Terminated());
        report.message = CliText(run.texts, "err_Stopped");
        return report;
    }
    report.message = slot.window->LastMessage();
    const std::string cause = PortCause(run, slot);
    if (!cause.empty())
        report.message += (report.message.empty() ? "" : " ") + cause;
    return report;
}

// A success on the result's stream, anything else on standard error with where the log is and what to do
// now; named after its device when several run.
void Tell(const RunContext& run, const std::string& label, const ProgramReport& report) {
    if (report.message.empty())
        return;
    const std::string text = label.empty() ? report.message : label + ": " + report.message;
    if (report.result.exitCode == kExitOk) {
        // The record first, so that the outcome stays the last line.
        const std::string image = ImageLine(run, report);
        run.console.Message(image.empty() ? text : (label.empty() ? "" : label + ": ") + image + "\n" + text);
        return;
    }
    std::string more;
    if (!report.log.empty())
        more += "\n" + CliText(run.texts, "log_Where", {report.log});
    if (!report.nextStep.empty())
        more += "\n" + report.nextStep;
    run.console.Error(text + more);
}

// The image is judged before any device is looked for: a bad one is told at once, never as a missing device.
bool ImageRefused(const RunContext& run, const JobSlot& slot, ProgramReport& report) {
    const programming::ProgramFailure failure = slot.context->CheckImage();
    const std::string path = slot.context->ImageFilePath();
    report.image = path;
    if (failure == programming::ProgramFailure::None) {
        report.imageBytes = FileSize(path);
        return false;
    }
    report.result = ProgramResultOf(failure);
    report.message = ImageProblemText(run.texts, run.options.image.empty() ? path : run.options.image, path,
                                      failure, report.imageBytes);
    return true;
}

// The refusal of a run that found no interface with a port, on the report of its image; one that is attached
// without its driver, which only an administrator can install, is told as such.
ProgramReport NoInterface(const RunContext& run, ProgramReport report, bool needsAdministrator) {
    if (needsAdministrator) {
        report.result = {kExitNeedsAdministrator, "driver-needs-administrator"};
        report.message = CliText(run.texts, "err_DriverNeedsAdmin");
    } else {
        report.result = {kExitNoDevice, "no-device"};
        report.message = run.texts.GetLangText("ProgramInfo", "Info_NoDevice");
    }
    return report;
}

// Ends a run that stopped before any job started.
int Refuse(const RunContext& run, const ProgramReport& report, bool all) {
    run.console.Error(report.message);
    if (run.options.json)
        run.console.Result(all ? AllDocument({}, 0, report) : ProgramDocument(report));
    return report.result.exitCode;
}

void NameDevice(const RunContext& run, const JobSlot& slot, const std::string& port) {
    const std::string text = slot.serial.empty()
                                 ? CliText(run.texts, "prog_DevicePort", {port})
                                 : CliText(run.texts, "prog_Device", {port, slot.serial, slot.product});
    run.console.Info(slot.window->Label().empty() ? text : slot.window->Label() + ": " + text);
}

// --dry-run: the image was judged; the chosen interface's port is opened as the job would open it and closed
// again, and nothing is sent.
ProgramReport DryRun(const RunContext& run, const JobSlot& slot, const std::string& port) {
    CSystemContext& c = *slot.context;
    ProgramReport report;
    report.port = port;
    report.serial = slot.serial;
    report.image = c.ImageFilePath();
    std::vector<std::uint8_t> bytes;
    if (platform::ReadFileUpTo(report.image, programming::kMaxImageSize, bytes) ==
        platform::BoundedRead::Done) {
        report.imageBytes = bytes.size();
        report.imageMd5 = CProgrammingContext::ComputeDigestText(bytes.data(), bytes.size());
        report.imageVersion = ImageVersion(run, c);
    }
    CCom& line = c.m_comm.Port();
    if (!line.Open(port)) {
        report.result = ProgramResultOf(programming::ProgramFailure::PortNotOpened);
        report.message =
            run.texts.GetLangText(programming::kProgramSection,
                                  programming::ProgramMessageKey(programming::ProgramFailure::PortNotOpened));
        if (const char* key = PortProblemKey(line.OpenProblem()))
            report.message += " " + CliText(run.texts, key, {port});
        return report;
    }
    line.Close();
    report.result = {kExitOk, "ready"};
    report.message = CliText(run.texts, "prog_DryRun");
    return report;
}

// Without a choice among several interfaces nothing is programmed: the user is shown what there is to choose.
int RefuseChoice(const RunContext& run, const std::vector<AttachedInterface>& targets, ProgramReport report) {
    report.result = {kExitUsage, "device-not-chosen"};
    report.message = CliText(run.texts, "err_ChooseDevice", {std::to_string(targets.size())});
    std::vector<std::vector<std::string>> rows = {{CliText(run.texts, "col_Port"),
                                                   CliText(run.texts, "col_Serial"),
                                                   CliText(run.texts, "col_Product")}};
    for (const AttachedInterface& item : targets)
        rows.push_back({item.port, item.serial, item.product});
    std::string table = FormatTable(rows);
    if (!table.empty() && table.back() == '\n')
        table.pop_back();
    run.console.Error(report.message + "\n" + table);
    if (run.options.json)
        run.console.Result(ProgramDocument(report, &targets));
    return kExitUsage;
}

} // namespace

void PrepareContext(CSystemContext& context, const RunContext& run) {
    context.m_hooks.programFolder = [folder = run.programFolder] { return folder; };
    context.m_hooks.systemLanguage = [language = run.language] { return language; };
    context.LoadStartSettings();
    // Nobody may be there to answer what the driver installation asks: it fails instead of waiting.
    context.m_bDriverCanAsk = run.canAsk;
    if (run.adjust)
        run.adjust(context);
}

int RunProgram(const RunContext& run) {
    if (run.options.all)
        return RunProgramAll(run);
    const CSettingsContext& t = run.texts;
    CJobSession session(run.console, run.interrupts, CliText(t, "prog_TimeLeft"));
    session.SetWaitingWord(CliText(t, "prog_Waiting"));
    std::unique_ptr<JobSlot> slot = MakeSlot(run, session, "");
    CSystemContext& c = *slot->context;
    ProgramReport refusal;
    if (ImageRefused(run, *slot, refusal))
        return Refuse(run, refusal, false);

    std::string port = run.options.port;
    if (!port.empty()) {
        WarnWhenNotTheInterface(run, port);
        PinPort(c, port);
        const AttachedInterface item = InterfaceOnPort(port);
        slot->instanceId = item.instanceId;
        slot->serial = item.serial;
        slot->product = item.product;
    } else {
        bool needsAdministrator = false;
        std::vector<AttachedInterface> targets = AttachedWithPorts(run, needsAdministrator);
        if (targets.empty() && needsAdministrator)
            return Refuse(run, NoInterface(run, refusal, true), false);
        if (!run.options.serial.empty()) {
            std::erase_if(targets, [&](const AttachedInterface& item) {
                return !platform::EqualNoCase(item.serial, run.options.serial);
            });
            if (targets.empty()) {
                refusal.result = {kExitNoDevice, "no-device"};
                refusal.message = CliText(t, "err_NoSerial", {run.options.serial});
                return Refuse(run, refusal, false);
            }
            // Twins cannot be told apart once they re-enumerate; only their port can choose one.
            if (targets.size() > 1) {
                refusal.result = {kExitPort, "device-not-unique"};
                refusal.serial = run.options.serial;
                refusal.message = CliText(t, "err_SerialNotUnique", {run.options.serial});
                return Refuse(run, refusal, false);
            }
        }
        if (targets.empty())
            return Refuse(run, NoInterface(run, refusal, false), false);
        if (targets.size() > 1)
            return RefuseChoice(run, targets, refusal);
        PinInterface(*slot, targets.front());
        port = targets.front().port;
    }
    NameDevice(run, *slot, port);
    if (run.options.dryRun) {
        const ProgramReport report = DryRun(run, *slot, port);
        Tell(run, "", report);
        if (run.options.json)
            run.console.Result(ProgramDocument(report));
        return report.result.exitCode;
    }
    // Made once the port opens: a run that reaches no device leaves no log.
    c.m_comm.CreateLogOnOpen({});

    Start(*slot);
    std::vector<JobSlot*> slots = {slot.get()};
    if (slot->started)
        session.WaitAll(slots, !run.options.noProgress);

    const ProgramReport report = ReportOf(run, *slot);
    Tell(run, "", report);
    if (run.options.json)
        run.console.Result(ProgramDocument(report));
    return report.result.exitCode;
}

int RunProgramAll(const RunContext& run) {
    const CSettingsContext& t = run.texts;
    CJobSession session(run.console, run.interrupts, CliText(t, "prog_TimeLeft"));
    session.SetWaitingWord(CliText(t, "prog_Waiting"));
    session.SetEndedLine([&run](const JobSlot& slot) { return ReportOf(run, slot).message; });
    {
        ProgramReport refusal;
        const std::unique_ptr<JobSlot> probe = MakeSlot(run, session, "");
        if (ImageRefused(run, *probe, refusal))
            return Refuse(run, refusal, true);
    }
    bool needsAdministrator = false;
    const std::vector<AttachedInterface> targets = AttachedWithPorts(run, needsAdministrator);
    if (targets.empty())
        return Refuse(run, NoInterface(run, {}, needsAdministrator), true);

    std::vector<std::unique_ptr<JobSlot>> owned;
    std::vector<JobSlot*> slots;
    for (const AttachedInterface& target : targets) {
        const std::string label = PortLabel(target.port);
        std::unique_ptr<JobSlot> slot = MakeSlot(run, session, label);
        PinInterface(*slot, target);
        NameDevice(run, *slot, target.port);
        // One log per device, named after the port, made once the port opens.
        slot->context->m_comm.CreateLogOnOpen(label);
        slots.push_back(slot.get());
        owned.push_back(std::move(slot));
    }
    for (JobSlot* slot : slots)
        Start(*slot);
    const bool completed = session.WaitAll(slots, !run.options.noProgress);

    std::vector<ProgramReport> reports;
    int programmed = 0;
    for (JobSlot* slot : slots) {
        reports.push_back(ReportOf(run, *slot));
        if (reports.back().result.exitCode == kExitOk)
            ++programmed;
        // A stop is told once for all of them, below.
        if (completed)
            Tell(run, slot->window->Label(), reports.back());
    }
    const int total = static_cast<int>(slots.size());
    ProgramReport whole;
    whole.result = !completed ? ProgramResult{StoppedExitCode(run.interrupts.Terminated()), "stopped"}
                   : programmed == total ? ProgramResult{kExitOk, "success"}
                                         : ProgramResult{kExitSomeFailed, "some-failed"};
    whole.message = !completed
                        ? CliText(t, "err_Stopped")
                        : CliText(t, "prog_Summary", {std::to_string(programmed), std::to_string(total)});
    if (!completed)
        run.console.Error(whole.message);
    if (run.options.json) {
        run.console.Result(AllDocument(reports, programmed, whole));
    } else {
        std::vector<std::vector<std::string>> rows = {{CliText(t, "col_Port"), CliText(t, "col_Serial"),
                                                       CliText(t, "col_Time"), CliText(t, "col_Result")}};
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const std::string message = reports[i].result.name == std::string("stopped")
                                            ? CliText(t, "result_Stopped")
                                            : reports[i].message;
            rows.push_back({slots[i]->port, slots[i]->serial, FormatDuration(slots[i]->Seconds()), message});
        }
        std::string summary = "\n";
        summary += FormatTable(rows);
        summary += CliText(t, "prog_Summary", {std::to_string(programmed), std::to_string(total)});
        summary += '\n';
        run.console.Result(summary);
    }
    return whole.result.exitCode;
}

} // namespace cli
