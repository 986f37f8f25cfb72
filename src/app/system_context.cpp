/*
 * Ties the settings, device, programming and update parts to the calls a front-end makes. The
 * constructor fills m_hooks with the real implementations, and every later step goes through those
 * hooks. Start-up runs LoadStartSettings, then LoadDeviceAndSite. RequestProgramming and
 * RequestUpdate refuse while a job is active, then hand their work to m_jobRunner, whose second
 * callback reports the end through JobEnded.
 */
#include "app/system_context.h"

#include "settings/app_paths.h"
#include "settings/language.h"

CSystemContext::CSystemContext() {
    m_hooks.programFolder = GetProgramFolder;
    m_hooks.systemLanguage = GetSystemLanguageCode;
    m_hooks.discoverDevice = [](CSystemContext& c) { return c.FindDevicePort(); };
    m_hooks.installDriver = [](CSystemContext& c) { return c.InstallDeviceDriver(); };
    m_hooks.createCommLog = [](CSystemContext& c) { return c.m_comm.CreateLog(); };
    m_hooks.programmingJob = [](CSystemContext& c) { c.ProgramThread(); };
    m_hooks.updateJob = [](CSystemContext& c) { UpdateThreadProc(&c); };
}

CSystemContext::~CSystemContext() {
    // The job's lambdas hold this object, so the worker has to end here, while the members and
    // base parts still exist.
    m_jobRunner.Stop();
}

void CSystemContext::LoadStartSettings() {
    m_strLanguage = m_hooks.systemLanguage();
    if (m_strLanguage.empty())
        m_strLanguage = "en";
    m_toolVersion = {};
    m_firmwareVersion = {};
    m_bDeviceSeen = 0;
    m_strAppFolder = m_hooks.programFolder();
    LoadVersionInfo();
    LoadFontConfig();
}

bool CSystemContext::LoadDeviceAndSite() {
    FindOrInstall();
    LoadSiteConfig();
    return m_hooks.createCommLog(*this);
}

void CSystemContext::FindOrInstall() {
    m_hooks.discoverDevice(*this);
    if (GetComPort().empty() || m_bDeviceSeen == 0)
        m_hooks.installDriver(*this);
}

bool CSystemContext::RequestProgramming() {
    if (JobActive())
        return false;
    EnableJobButtons(false);
    // May install the driver, so the discovery below runs again and decides whether the job can
    // start.
    FindOrInstall();
    ShowStatus(GetLangText("ProgramInfo", "Info_FindDevice"), false);
    if (m_hooks.discoverDevice(*this) != 1) {
        ShowStatus(GetLangText("ProgramInfo", "Info_NoDevice"), true);
        EnableJobButtons(true);
        return false;
    }
    // Set before the timer and the worker start, so that neither finds the job marked as not
    // running.
    m_bJobRunning = 1;
    if (IToolWindow* window = Window())
        window->StartProgressTimer(kProgrammingProgress.TimerMs());
    if (m_jobRunner.Start([this] { m_hooks.programmingJob(*this); }, [this] { JobEnded(); }))
        return true;
    m_bJobRunning = 0; // the timer's next tick gives the buttons back
    return false;
}

bool CSystemContext::RequestUpdate() {
    if (JobActive())
        return false;
    m_bToolIsNewest = 0;
    m_nToolFailure = 0;
    m_bFirmwareIsNewest = 0;
    m_nFirmwareFailure = 0;
    LoadVersionInfo();
    EnableJobButtons(false);
    if (m_jobRunner.Start([this] { m_hooks.updateJob(*this); }, [this] { JobEnded(); }))
        return true;
    // No timer was started here, unlike in RequestProgramming, so the buttons are given back
    // directly.
    EnableJobButtons(true);
    return false;
}

void CSystemContext::JobEnded() {
    if (IToolWindow* window = Window())
        window->JobEnded();
}
