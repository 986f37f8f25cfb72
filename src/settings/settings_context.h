#pragma once

#include "platform/stop_signal.h"
#include "settings/font_config.h"
#include "settings/job_progress.h"
#include "settings/tool_window.h"
#include "settings/version_info.h"

#include <atomic>
#include <cstdint>
#include <string>

inline constexpr const char* kServicePath = "/services/firmwareManagerService";
inline constexpr const char* kDownloadPath =
    "/mobile/softCenter/downloadFirmwareSoftWs.action?versionDetailId=";

// The lowest layer of the system context that the main window derives from: the window's reach (status,
// buttons, progress), the shared job state, and the settings, language, version and site members with their
// operations. Device, programming and update layers build on it. Free of any window toolkit.
class CSettingsContext {
public:
    virtual ~CSettingsContext() = default;

    // Window reach; without a window attached, status and button calls do nothing and a popup answers OK.
    void AttachWindow(IToolWindow* window) { m_pWindow.store(window); }
    void ShowStatus(const std::string& text, bool popup) {
        if (IToolWindow* w = m_pWindow.load())
            w->ShowStatus(text, popup);
    }
    void EnableJobButtons(bool enable) {
        if (IToolWindow* w = m_pWindow.load())
            w->EnableJobButtons(enable);
    }
    IToolWindow* Window() const { return m_pWindow.load(); }

    // Language and texts.
    std::string GetLangText(const std::string& section, const std::string& key) const;
    // The tool's message box for a text: title and captions always come from the language file.
    PopupBoxInfo MakePopupInfo(int type, const std::string& text) const {
        return {type, GetLangText("GUI", "button_OK"), GetLangText("GUI", "button_Cancel"),
                GetLangText("GUI", "app_FirmwareUpdateTool"), text};
    }

    // Fonts, versions and site, read from the program folder.
    void LoadFontConfig();
    void LoadVersionInfo();
    void LoadSiteConfig();
    std::string ReadEnvironment();
    std::string ReadServiceHost(const std::string& site, const std::string& environment);
    std::string ReadDownloadSite(const std::string& site, const std::string& environment);

    std::string m_strAppFolder;
    std::string m_strLanguage;

    FontSetting m_fontTitle = kDefaultTitleFont;
    FontSetting m_fontButton = kDefaultButtonFont;
    FontSetting m_fontInfo = kDefaultInfoFont;

    std::string m_strToolVersion;
    VersionNumber m_toolVersion;
    std::string m_strFirmwareVersion;
    VersionNumber m_firmwareVersion;

    std::string m_strSiteIniPath;
    std::string m_strEnvironment;
    std::string m_strServiceUrl;
    std::string m_strDownloadUrl;

    // Shared between a worker and the window's timer, read and written whole.
    std::atomic<std::int32_t> m_bJobRunning{0};
    std::atomic<std::int32_t> m_nProgressCount{0};
    // Set when the user confirmed the exit while a job runs; the job ends at its next step, and a wait of
    // the serial link for the device ends at once through the signal.
    std::atomic<bool> m_bStopRequested{false};
    platform::StopSignal m_stopSignal;
    void RequestStop() {
        m_bStopRequested = true;
        m_stopSignal.Raise();
    }
    void ClearStop() {
        m_bStopRequested = false;
        m_stopSignal.Clear();
    }

private:
    std::atomic<IToolWindow*> m_pWindow{nullptr};
};
