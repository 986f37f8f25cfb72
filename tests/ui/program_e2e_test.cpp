// The whole tool programming the simulated device on a pseudo-terminal. Only the program folder's location
// and the device search are the test's: umockdev's preload, which the search needs, refuses the exclusive
// open of any terminal, so the search is tested in the testbed on its own and here names the port as it
// would list it.
#include "ui/gdip_button.h"
#include "ui/popup_box.h"
#include "ui/style_progress.h"
#include "ui/tool_dialog.h"
#include "ui_test_support.h"

#include "device_simulator.h"
#include "pseudo_terminal.h"
#include "support/temp_dir.h"

#include "ui/status_box.h"
#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct ToolOnPort {
    ToolOnPort(const std::string& folder, const std::string& port) {
        CSystemContext::SystemHooks& hooks = dlg.m_context.m_hooks;
        hooks.programFolder = [folder] { return folder; };
        hooks.systemLanguage = [] { return std::string("en"); };
        hooks.discoverDevice = [port](CSystemContext& c) {
            c.SetComPort(port);
            c.m_bDeviceSeen = 1;
            return 1;
        };
    }
    CTORVAN_FIRMWARE_UPDATE_TOOLDlg* operator->() { return &dlg; }
    CTORVAN_FIRMWARE_UPDATE_TOOLDlg dlg;
};

std::vector<std::uint8_t> DemoImage(std::size_t size) {
    std::vector<std::uint8_t> image(size);
    std::uint32_t x = 12345;
    for (auto& byte : image) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(x >> 16);
    }
    return image;
}

TEST(ToolOnSimulatedDevice, ProgramsTheImageAndReportsSuccess) {
    TempDir folder;
    for (const char* item : {"langs", "configs", "DodiriveDadiVer.ini"})
        fs::copy(fs::path(FWTOOL_PROGRAM_DIR) / item, fs::path(folder.path()) / item,
                 fs::copy_options::recursive);
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path()); // the communication log goes below the current folder
    const std::vector<std::uint8_t> image = DemoImage(50000);
    folder.Write("download/DOWNLOAD.bin", std::string(image.begin(), image.end()));

    devsim::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    devsim::DeviceSimulator sim(devsim::DeviceScript{});
    sim.Start(pty.master());

    std::vector<std::string> popups;
    {
        ToolOnPort w(folder.path(), pty.portPath());
        AnswerEveryPopup answer([&](PopupBox& box) {
            popups.push_back(box.m_info.strText);
            SaveScreenshot(GrabWithPopup(w.dlg, &box), "e2e_success");
        });
        w->OnInitDialog();
        w->show();
        w->m_btnProgram->click();
        EXPECT_EQ(w->m_context.m_bJobRunning.load(), 1);
        EXPECT_FALSE(w->m_btnProgram->isEnabled());
        // The timer gives the buttons back at its first tick after the job.
        ASSERT_TRUE(WaitUntil(
            [&] { return w->m_context.m_bJobRunning.load() == 0 && w->m_btnProgram->isEnabled(); }, 8000));
        sim.Stop();

        const std::string success = w->m_context.GetLangText("ProgramInfo", "Info_FirmwareUpdateSuccess");
        EXPECT_EQ(popups, std::vector<std::string>{success});
        EXPECT_EQ(w->m_editStatus->toPlainText().toStdString(), success);
        EXPECT_EQ(w->m_progress->GetPos(), 0);
        EXPECT_FALSE(w->m_timer.isActive());
    }
    const devsim::DeviceRecord record = sim.Record();
    EXPECT_TRUE(record.image == image) << "the device holds the image";
    EXPECT_TRUE(record.digestMatched);
    EXPECT_FALSE(fs::is_empty(fs::path(folder.path()) / "log")) << "the run was logged";
    fs::current_path(previous);
}

// A device that stops reading, one that chatters and one that never answers the unlock: the user's exit
// ends the tool within a second in every case, with no message about the device.
TEST(ToolOnSimulatedDevice, ExitEndsTheToolAtOnceWhateverTheDeviceDoes) {
    const struct {
        const char* name;
        devsim::Fault fault;
        const char* stopAfterStatus;
    } cases[] = {
        {"stops reading", {0x2402, devsim::FaultAction::StopsReading}, "Info_FirmwareUpdating"},
        {"chatters", {0x2403, devsim::FaultAction::Chatters}, "Info_FirmwareUpdating"},
        {"unlock unanswered", {0x2502, devsim::FaultAction::NoAnswer}, "Info_OpenPort"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        for (const char* item : {"langs", "configs", "DodiriveDadiVer.ini"})
            fs::copy(fs::path(FWTOOL_PROGRAM_DIR) / item, fs::path(folder.path()) / item,
                     fs::copy_options::recursive);
        const fs::path previous = fs::current_path();
        fs::current_path(folder.path());
        const std::vector<std::uint8_t> image = DemoImage(50000);
        folder.Write("download/DOWNLOAD.bin", std::string(image.begin(), image.end()));

        devsim::PseudoTerminal pty;
        ASSERT_TRUE(pty.ok());
        devsim::DeviceScript script;
        script.faults = {c.fault};
        devsim::DeviceSimulator sim(script);
        sim.Start(pty.master(), {}, [&pty] { pty.Jam(); });
        {
            ToolOnPort w(folder.path(), pty.portPath());
            w->OnInitDialog();
            w->show();
            w->m_btnProgram->click();
            const std::string trigger = w->m_context.GetLangText("ProgramInfo", c.stopAfterStatus);
            ASSERT_TRUE(
                WaitUntil([&] { return w->m_editStatus->toPlainText().toStdString() == trigger; }, 5000));
            WaitUntil([] { return false; }, 400); // the job is now inside the device's wait
            std::vector<std::string> popups;
            AnswerNextPopup(1, [&](PopupBox& box) { popups.push_back(box.m_info.strText); });
            const auto clicked = std::chrono::steady_clock::now();
            w->m_btnExit->click();
            const auto ended = std::chrono::steady_clock::now();
            EXPECT_LT(ended - clicked, std::chrono::seconds(1));
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(w->m_context.m_bJobRunning.load(), 0);
            EXPECT_EQ(popups, std::vector<std::string>{
                                  w->m_context.GetLangText("GUI", "tip_ConfirmExitProgramming")});
        }
        sim.Stop();
        fs::current_path(previous);
    }
}

} // namespace
