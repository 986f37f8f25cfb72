// The whole tool in a umockdev testbed that plays the system's device list: nothing of the window or the
// layers below is replaced but the program folder's location.
#include "ui/gdip_button.h"
#include "ui/popup_box.h"
#include "ui/style_progress.h"
#include "ui/tool_dialog.h"
#include "ui_test_support.h"

#include "device_simulator.h"
#include "support/temp_dir.h"
#include "support/testbed.h"

#include "ui/status_box.h"
#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The real window with its program folder in a scratch folder.
struct ToolInFolder {
    // The hooks are set before a test calls OnInitDialog, so the window starts up on the scratch
    // folder and in English whatever the machine's language is. The folder's path is captured by
    // value and does not depend on the caller's string.
    explicit ToolInFolder(const std::string& folder) {
        dlg.m_context.m_hooks.programFolder = [folder] { return folder; };
        dlg.m_context.m_hooks.systemLanguage = [] { return std::string("en"); };
    }
    CTORVAN_FIRMWARE_UPDATE_TOOLDlg* operator->() { return &dlg; }
    CTORVAN_FIRMWARE_UPDATE_TOOLDlg dlg;
};

// Each test gets a new testbed and a fresh copy of the program files. The testbed is made in
// SetUp, before the test body creates its window, so the window's device search meets the fake
// device list from the start.
struct ToolInTestbed : ::testing::Test {
    void SetUp() override {
        bed = std::make_unique<Testbed>();
        ASSERT_TRUE(Testbed::PreloadActive()) << "run this test through umockdev-wrapper";
        for (const char* item : {"langs", "configs", "DodiriveDadiVer.ini"})
            fs::copy(fs::path(FWTOOL_PROGRAM_DIR) / item, fs::path(folder.path()) / item,
                     fs::copy_options::recursive);
        // The communication log goes below the current folder.
        previous = fs::current_path();
        fs::current_path(folder.path());
    }
    // The current folder is process-wide, so it is put back before the fixture's members are
    // destroyed; otherwise later tests would start in a scratch folder that is gone.
    void TearDown() override { fs::current_path(previous); }

    TempDir folder;
    fs::path previous;
    std::unique_ptr<Testbed> bed;
};

TEST_F(ToolInTestbed, NoDeviceTellsAndGivesTheButtonsBack) {
    std::vector<std::string> texts;
    // Declared after the list it fills and before the window, so both outlive the window and a box
    // opened late still finds its answerer.
    AnswerEveryPopup popups([&](PopupBox& box) { texts.push_back(box.m_info.strText); });
    ToolInFolder w(folder.path());
    w->OnInitDialog();
    w->show();
    // Boxes that come up during start-up are counted apart, so the check after the click needs a
    // new one.
    const std::size_t atStart = texts.size();
    // The checks follow without any wait, so the search, the answered box and the return of the
    // buttons must all happen within click().
    w->m_btnProgram->click();
    ASSERT_GT(texts.size(), atStart);
    const std::string noDevice = w->m_context.GetLangText("ProgramInfo", "Info_NoDevice");
    EXPECT_EQ(texts.back(), noDevice);
    EXPECT_EQ(w->m_editStatus->toPlainText().toStdString(), noDevice);
    EXPECT_TRUE(w->m_btnProgram->isEnabled());
    EXPECT_TRUE(w->m_btnUpdate->isEnabled());
    EXPECT_EQ(w->m_btnProgram->CurrentPicture(), CGdipButton::Picture::Normal);
    EXPECT_EQ(w->m_context.m_bJobRunning.load(), 0);
}

TEST_F(ToolInTestbed, APluggedDeviceIsFoundWithoutAnyPress) {
    std::vector<std::string> texts;
    AnswerEveryPopup popups([&](PopupBox& box) { texts.push_back(box.m_info.strText); });
    ToolInFolder w(folder.path());
    w->OnInitDialog();
    EXPECT_EQ(w->m_context.GetComPort(), "");
    // The USB device comes first because the path returned for it is the parent under which the
    // serial port is placed.
    const std::string usb = bed->AddUsbDevice("1-1", "0483", "6667", "A", "Nira Virtual Port");
    bed->AddTty("ttyACM3", usb);
    // No button is pressed; the port can only arrive through events handled while WaitUntil waits.
    EXPECT_TRUE(WaitUntil([&] { return w->m_context.GetComPort() == "/dev/ttyACM3"; }));
    // Removing the USB device takes its serial port along, and the window must then drop the port
    // by itself, back to the empty string it began with.
    bed->Remove(usb);
    EXPECT_TRUE(WaitUntil([&] { return w->m_context.GetComPort().empty(); }));
}

} // namespace
