/*
 * Drives the whole main window through its controls and methods and checks what the user would
 * see. TestWindow holds the window and its context, and its discover, job and updateJob replace
 * the device search and the two workers. The flags m_bJobRunning and m_bStopRequested link worker
 * and window. AnswerNextPopup has to be called before the action that opens a box, because such an
 * action may return only after the box is closed. Where a worker needs the window, the test waits
 * with WaitUntil, which serves the window's events meanwhile.
 */
#include "support/temp_dir.h"
#include "ui/gdip_button.h"
#include "ui/popup_box.h"
#include "ui/style_progress.h"
#include "ui_test_support.h"

#include "ui/status_box.h"
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string StatusText(TestWindow& w) {
    return w->m_editStatus->toPlainText().toStdString();
}

// Sends one mouse event directly, without moving the real mouse. The position is given on the
// screen and mapped into the widget at the moment of sending, because a drag moves the window and
// with it the local coordinates. The held buttons are the state after the event: a press passes
// the left button, a release none. A move has no button of its own.
void Send(QWidget* to, QEvent::Type type, QPoint global, Qt::MouseButtons held) {
    QMouseEvent e(type, to->mapFromGlobal(global), global,
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

TEST(MainWindow, PlacesEveryControlAndTakesItsTextsFromTheLanguageFile) {
    struct Case {
        const char* language;
        const char* screenshot;
    };
    for (const Case& c : {Case{"en", "idle_en"}, Case{"cn", "idle_cn"}}) {
        SCOPED_TRACE(c.language);
        TestWindow w(c.language);
        w->OnInitDialog();
        w->show();
        EXPECT_EQ(w->size(), QSize(800, 600));
        EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(w->m_staticTitle->geometry(), QRect(35, 45, 730, 40));
        EXPECT_EQ(w->m_btnProgram->geometry(), QRect(32, 220, 338, 157));
        EXPECT_EQ(w->m_btnUpdate->geometry(), QRect(420, 212, 338, 63));
        EXPECT_EQ(w->m_btnExit->geometry(), QRect(420, 320, 338, 63));
        EXPECT_EQ(w->m_progress->geometry(), QRect(32, 460, 770, 40));
        EXPECT_EQ(w->m_editStatus->geometry(), QRect(32, 520, 725, 80));

        const std::string title = w.context.GetLangText("GUI", "app_FirmwareUpdateTool");
        const std::string version = w.context.m_strToolVersion;
        EXPECT_EQ(w->windowTitle().toStdString(), title + "(" + version + ")");
        EXPECT_EQ(w->m_staticTitle->text().toStdString(), title + "(" + version + ")");
        EXPECT_EQ(w->m_btnProgram->text().toStdString(),
                  w.context.GetLangText("GUI", "button_ProgramFirmware"));
        EXPECT_EQ(w->m_btnUpdate->text().toStdString(),
                  w.context.GetLangText("GUI", "button_NewVersionQuery"));
        EXPECT_EQ(w->m_btnExit->text().toStdString(), w.context.GetLangText("GUI", "button_Exit"));
        if (std::string(c.language) == "cn") {
            // The Chinese file is a different file: its texts are not the English ones.
            EXPECT_NE(w->m_btnExit->text(), QStringLiteral("Exit"));
            // A byte with its top bit set belongs to a multi-byte UTF-8 character, so a single one
            // shows that the title is more than plain ASCII.
            EXPECT_TRUE(std::any_of(title.begin(), title.end(), [](char ch) { return ch & 0x80; }));
        } else {
            EXPECT_EQ(w->m_btnExit->text(), QStringLiteral("Exit"));
        }
        EXPECT_NE(StatusText(w).find(version), std::string::npos) << "the version line is in the status box";
        EXPECT_EQ(w->m_progress->GetPos(), 0);
        // At start the device search ran once and, finding nothing, the driver installation was tried.
        EXPECT_EQ(w.discoveries, 1);
        EXPECT_EQ(w.installs, 1);
        SaveScreenshot(w->grab().toImage(), c.screenshot);
    }
}

TEST(MainWindow, ReportsALogFileThatCannotBeCreated) {
    TestWindow w;
    w.logCreated = false;
    std::string shown;
    // Must be set up before OnInitDialog, which opens the box itself. The text is copied while the
    // box is still open.
    AnswerNextPopup(1, [&](PopupBox& box) { shown = box.m_info.strText; });
    w->OnInitDialog();
    EXPECT_EQ(shown, w.context.GetLangText("ProgramInfo", "Info_CreateLogFileError"));
    EXPECT_EQ(StatusText(w), shown);
}

TEST(MainWindow, StatusBoxShowsLightTextOnBlack) {
    TestWindow w;
    w->OnInitDialog();
    w->show();
    ASSERT_FALSE(StatusText(w).empty());
    const QImage shot = w->m_editStatus->grab().toImage();
    int brightest = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            brightest = std::max(brightest, qGray(shot.pixel(x, y)));
    }
    EXPECT_EQ(shot.pixel(shot.width() - 2, shot.height() - 2), qRgb(0, 0, 0))
        << "black ground, no scroll bar";
    EXPECT_GE(brightest, 180) << "the text keeps its light colour, not the greyed disabled one";
}

// A user reads a cause to a colleague: the status box is reached with Tab, its whole text selected with
// Ctrl+A and copied with Ctrl+C, or selected with the mouse; keys that would edit it change nothing.
TEST(MainWindow, StatusTextCanBeSelectedAndCopiedButNotEdited) {
    TestWindow w;
    w->OnInitDialog();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.dlg));
    const std::string cause = w.context.GetLangText("ProgramInfo", "Info_OpenPortFailed") + "\nCOM7";
    w->ShowStatus(cause, false);
    // Other text goes into the clipboard first, so that the check after Ctrl+C cannot pass by what
    // was there already.
    QGuiApplication::clipboard()->setText(QStringLiteral("left from before"));

    // The status box follows the Exit button in the focus order.
    w->m_btnExit->setFocus();
    ASSERT_FALSE(w->m_editStatus->hasFocus());
    QTest::keyClick(w->m_btnExit, Qt::Key_Tab);
    ASSERT_TRUE(w->m_editStatus->hasFocus()) << "Tab does not reach the status box";

    QTest::keyClick(w->m_editStatus, Qt::Key_A, Qt::ControlModifier);
    // A selection spells a line break as a paragraph separator; the copy as a line feed.
    EXPECT_EQ(w->m_editStatus->selectedText().replace(QChar::ParagraphSeparator, u'\n').toStdString(), cause);
    QTest::keyClick(w->m_editStatus, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), cause);

    // The whole text is still selected, so a single accepted key would replace or delete all of
    // it.
    for (Qt::Key key : {Qt::Key_X, Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Return})
        QTest::keyClick(w->m_editStatus, key, Qt::NoModifier);
    QTest::keyClick(w->m_editStatus, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(w->m_editStatus, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(StatusText(w), cause) << "the status box is read-only";
    EXPECT_TRUE(w->isVisible()) << "Enter in the status box presses nothing";

    // With the mouse: a drag over the first line selects part of it.
    w->ShowStatus("Port COM7 is in use by another program", false);
    QWidget* box = w->m_editStatus;
    const QPoint from(6, 12);
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, from);
    // A drag is a move with the left button among the held buttons, while the event's own button
    // is NoButton.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 12), box->mapToGlobal(QPointF(200, 12)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(200, 12));
    // This check is needed beside the next one, as an empty selection is a prefix of any text. How
    // many letters the drag covers depends on the font, so the selected text is compared only as a
    // prefix.
    EXPECT_TRUE(w->m_editStatus->hasSelectedText());
    EXPECT_TRUE(std::string("Port COM7 is in use by another program")
                    .starts_with(w->m_editStatus->selectedText().toStdString()));
}

TEST(MainWindow, DisabledLookAndItsReturn) {
    TestWindow w;
    w->OnInitDialog();
    w->show();
    w->EnableJobButtons(false);
    for (CGdipButton* b : {w->m_btnProgram, w->m_btnUpdate}) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->CurrentPicture(), CGdipButton::Picture::Disabled);
        EXPECT_EQ(b->CurrentCaptionColor(), QColor(128, 128, 128));
        const QImage shot = b->grab().toImage();
        const QRgb c = shot.pixel(12, b->height() / 2);
        EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) << "grey picture";
    }
    EXPECT_TRUE(w->m_btnExit->isEnabled());
    EXPECT_EQ(w->m_btnExit->CurrentPicture(), CGdipButton::Picture::Normal);
    SaveScreenshot(w->grab().toImage(), "buttons_disabled");

    w->EnableJobButtons(true);
    for (CGdipButton* b : {w->m_btnProgram, w->m_btnUpdate, w->m_btnExit}) {
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->CurrentPicture(), CGdipButton::Picture::Normal);
        EXPECT_EQ(b->CurrentCaptionColor(), QColor(200, 200, 200));
        const QRgb c = b->grab().toImage().pixel(12, b->height() / 2);
        EXPECT_GT(qRed(c), qGreen(c) + 40) << "red picture";
    }
}

TEST(MainWindow, TimerShowsHundredsWithinTheRangeAndEndsTheJob) {
    struct Case {
        const char* name;
        int upper;
        std::uint32_t count;
        int running;
        int pos;
        bool timerRuns, buttonsEnabled;
    };
    // The position is the count divided by 100 without remainder and held within the range: 99
    // gives 0, 4321 gives 43. The count is read as unsigned: 0xFFFFFFFF is 4294967295, gives
    // 42949672 and is held at 100, whereas read as signed it would be -1 and show 0. Once the job
    // flag is 0 the count no longer matters: 5000 would give 50, but the bar shows 0, the timer
    // stops and the buttons come back.
    const Case cases[] = {
        {"above the range", 2, 250, 1, 2, true, false},
        {"below one hundred", 100, 99, 1, 0, true, false},
        {"inside the range", 100, 4321, 1, 43, true, false},
        {"counter past 2^31", 100, 0xFFFFFFFFu, 1, 100, true, false},
        {"job ended", 100, 5000, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow w;
        w->OnInitDialog();
        w->EnableJobButtons(false);
        w->SetProgressRange(0, c.upper);
        // The timer is started only so that its stop can be seen. The tick itself is the direct
        // call of OnTimer, so the test need not wait a second.
        w->m_timer.start(1000);
        w.context.m_nProgressCount = static_cast<std::int32_t>(c.count);
        w.context.m_bJobRunning = c.running;
        w->OnTimer();
        EXPECT_EQ(w->m_progress->GetPos(), c.pos);
        EXPECT_EQ(w->m_timer.isActive(), c.timerRuns);
        EXPECT_EQ(w->m_btnProgram->isEnabled(), c.buttonsEnabled);
        EXPECT_EQ(w->m_btnUpdate->isEnabled(), c.buttonsEnabled);
        w->m_timer.stop();
    }
}

TEST(MainWindow, KeepsOnlyTheLastStatusFromAnyThread) {
    TestWindow w;
    w->OnInitDialog();
    w->ShowStatus("first", false);
    w->ShowStatus("second", false);
    EXPECT_EQ(StatusText(w), "second");

    std::atomic<bool> done{false};
    std::thread worker([&] {
        w->ShowStatus("from the worker, first", false);
        w->ShowStatus("from the worker, second", false);
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
    // Joining comes after the flag is seen: a window thread blocked in join could not serve the
    // worker's status calls, and both would wait for each other.
    worker.join();
    EXPECT_EQ(StatusText(w), "from the worker, second");
}

// A status with true also opens a box, and the call returns to the worker only when the box is
// closed. The plain variables are written in the popup's lambda and read by the test on the same
// thread, so they need no atomics; the returned flag crosses threads and does.
TEST(MainWindow, PopupFromAWorkerHoldsTheWorkerUntilClosed) {
    TestWindow w;
    w->OnInitDialog();
    w->show();
    std::atomic<bool> returned{false};
    bool heldWhileShown = false;
    PopupBoxInfo shown;
    bool onWindowThread = false;
    AnswerNextPopup(1, [&](PopupBox& box) {
        // The box runs on the window's thread; the worker is still inside its call.
        QTest::qWait(50);
        // After the 50 ms of waiting, a worker that was not held would have set the flag.
        heldWhileShown = !returned.load();
        shown = box.m_info;
        onWindowThread = box.thread() == w->thread();
    });
    std::thread worker([&] {
        w->ShowStatus("Line one\\nLine two", true);
        returned = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(heldWhileShown);
    EXPECT_TRUE(onWindowThread);
    EXPECT_EQ(shown.nType, 1);
    // A backslash followed by n becomes a real line break in the box, while the status box keeps
    // the two characters as given.
    EXPECT_EQ(shown.strText, "Line one\nLine two");
    EXPECT_EQ(shown.strTitle, w.context.GetLangText("GUI", "app_FirmwareUpdateTool"));
    EXPECT_EQ(shown.strOK, w.context.GetLangText("GUI", "button_OK"));
    EXPECT_EQ(StatusText(w), "Line one\\nLine two");
}

TEST(MainWindow, RefusesMessageBoxesOfUnknownType) {
    TestWindow w;
    w->OnInitDialog();
    PopupBoxInfo info;
    info.nType = 3;
    // Type 3 is refused without opening anything. The answer 2 is the one Cancel gives, so a
    // caller that asks a question takes the refusal as a no.
    EXPECT_EQ(w->PopupBox(info), 2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Only the answer 1 closes the window. Cancel answers 2 and Escape in the box 0, and both leave it
// open. A close request asks the same question as the key and the button: close() alone does not
// hide the window.
TEST(MainWindow, ExitQuestionFromEscapeExitAndCloseRequest) {
    struct Case {
        const char* name;
        std::function<void(TestWindow&)> ask;
        int answer;
        bool ends;
    };
    const Case cases[] = {
        {"Escape, Cancel", [](TestWindow& w) { QTest::keyClick(&w.dlg, Qt::Key_Escape); }, 2, false},
        {"Escape, Escape", [](TestWindow& w) { QTest::keyClick(&w.dlg, Qt::Key_Escape); }, 0, false},
        {"Exit button, OK", [](TestWindow& w) { w->m_btnExit->click(); }, 1, true},
        {"close request, OK", [](TestWindow& w) { w->close(); }, 1, true},
        {"close request, Cancel", [](TestWindow& w) { w->close(); }, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow w;
        w->OnInitDialog();
        // Result 2 marks a window that was left through the question. The result is set to 0
        // first, so that a window that stays can be told from one that has ended.
        w->setResult(0);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.dlg));
        std::string question;
        AnswerNextPopup(c.answer, [&](PopupBox& box) { question = box.m_info.strText; });
        c.ask(w);
        EXPECT_TRUE(WaitUntil([&] { return !question.empty(); }));
        EXPECT_EQ(question, w.context.GetLangText("GUI", "tip_ConfirmExit"));
        EXPECT_EQ(w->isVisible(), !c.ends);
        EXPECT_EQ(w->result(), c.ends ? 2 : 0);
    }
}

// The question names what leaving does to the running job: the device is left unprogrammed, or the update
// stops. Confirming it stops the job and waits for it.
TEST(MainWindow, ExitWhileAJobRunsAsksAboutThatJobThenStopsAndWaitsForIt) {
    struct Case {
        const char* name;
        bool programming;
        const char* question;
    };
    for (const Case& k : {Case{"programming", true, "tip_ConfirmExitProgramming"},
                          Case{"update", false, "tip_ConfirmExitUpdating"}}) {
        SCOPED_TRACE(k.name);
        TestWindow w;
        std::atomic<bool> jobEnded{false};
        std::atomic<int> statusesAfterStop{0};
        // A found device lets the program button start its job; without one it would show the
        // no-device message instead.
        w.discover = [](CSystemContext& self) {
            self.SetComPort("/dev/ttyACM0");
            self.m_bDeviceSeen = 1;
            return 1;
        };
        // The same body serves both buttons. The loop makes it likely that the worker is inside a
        // call to the window when the stop comes. The status after the stop asks for a box, yet
        // the call has to return without one: no answer is prepared for a second box.
        const auto job = [&](CSystemContext& self) {
            // A job that reports as often as it can until it is asked to stop.
            while (!self.m_bStopRequested.load())
                self.ShowStatus("working", false);
            self.ShowStatus("stopped", true);
            self.EnableJobButtons(true);
            ++statusesAfterStop;
            self.m_bJobRunning = 0;
            jobEnded = true;
        };
        w.job = job;
        w.updateJob = job;
        w->OnInitDialog();
        w->show();
        (k.programming ? w->m_btnProgram : w->m_btnUpdate)->click();
        EXPECT_TRUE(WaitUntil([&] { return StatusText(w) == "working"; }));
        std::string question;
        AnswerNextPopup(1, [&](PopupBox& box) { question = box.m_info.strText; });
        w->m_btnExit->click();
        // Nothing is waited for here: click() has to return only after the question, the stop and
        // the end of the job.
        EXPECT_EQ(question, w.context.GetLangText("GUI", k.question));
        EXPECT_NE(question, w.context.GetLangText("GUI", "tip_ConfirmExit"));
        EXPECT_TRUE(jobEnded.load()) << "the window waited for the job";
        EXPECT_EQ(statusesAfterStop.load(), 1);
        EXPECT_EQ(StatusText(w), "working") << "nothing the job said after the stop reached the window";
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// The search, the driver installation, the message and the return of the buttons are all finished
// when click() returns, so the results are checked right after it without waiting.
TEST(MainWindow, ProgrammingWithoutDeviceTellsAndGivesTheButtonsBack) {
    TestWindow w;
    w->OnInitDialog();
    w->show();
    std::vector<std::string> seen;
    std::string popupText;
    bool disabledWhileAsking = false;
    AnswerNextPopup(1, [&](PopupBox& box) {
        popupText = box.m_info.strText;
        disabledWhileAsking = !w->m_btnProgram->isEnabled() && !w->m_btnUpdate->isEnabled();
        SaveScreenshot(GrabWithPopup(w.dlg, &box), "no_device_en");
    });
    // OnInitDialog has already tried the installation, so only the difference counts.
    const int installsBefore = w.installs;
    w->m_btnProgram->click();
    EXPECT_EQ(popupText, w.context.GetLangText("ProgramInfo", "Info_NoDevice"));
    EXPECT_EQ(StatusText(w), popupText);
    EXPECT_TRUE(disabledWhileAsking);
    EXPECT_EQ(w.installs, installsBefore + 1) << "the driver installation was tried";
    EXPECT_EQ(w.context.m_bJobRunning.load(), 0);
    EXPECT_FALSE(w->m_timer.isActive());
    EXPECT_TRUE(w->m_btnProgram->isEnabled());
    EXPECT_EQ(w->m_btnProgram->CurrentPicture(), CGdipButton::Picture::Normal);
}

// Follows one job from the click to the exit question. The job ends in two steps: the worker
// lowers the flag, and the next timer tick sees it, stops the timer, empties the bar and gives the
// buttons back.
TEST(MainWindow, ProgrammingRunsTheJobAndEndsAtTheNextTick) {
    for (const char* language : {"en", "cn"}) {
        SCOPED_TRACE(language);
        TestWindow w(language);
        std::atomic<bool> release{false};
        std::vector<std::string> statuses;
        w.discover = [](CSystemContext& self) {
            self.SetComPort("/dev/ttyACM0");
            self.m_bDeviceSeen = 1;
            return 1;
        };
        w.job = [&](CSystemContext& self) {
            // With the range 0..10 and a count of 500 the next tick shows 500 / 100 = 5. Both are
            // set before the status text, so once the text is seen, the tick can rely on them.
            self.Window()->SetProgressRange(0, 10);
            self.m_nProgressCount = 500;
            self.ShowStatus(self.GetLangText("ProgramInfo", "Info_FirmwareUpdating"), false);
            // The stop request also ends the loop, so that closing the window before the release
            // does not wait for ever.
            while (!release.load() && !self.m_bStopRequested.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            self.ShowStatus(self.GetLangText("ProgramInfo", "Info_FirmwareUpdateSuccess"), true);
            self.m_bJobRunning = 0;
        };
        w->OnInitDialog();
        w->show();
        w->m_btnProgram->click();
        EXPECT_EQ(w->m_timer.interval(), 1000);
        EXPECT_TRUE(w->m_timer.isActive());
        EXPECT_TRUE(WaitUntil(
            [&] { return StatusText(w) == w.context.GetLangText("ProgramInfo", "Info_FirmwareUpdating"); }));
        w->OnTimer();
        EXPECT_EQ(w->m_progress->GetPos(), 5);
        EXPECT_FALSE(w->m_btnProgram->isEnabled());
        SaveScreenshot(w->grab().toImage(), QStringLiteral("running_%1").arg(language));

        std::string success;
        AnswerNextPopup(1, [&](PopupBox& box) {
            success = box.m_info.strText;
            SaveScreenshot(GrabWithPopup(w.dlg, &box), QStringLiteral("success_%1").arg(language));
        });
        // Released only now that an answer is prepared: the success status holds the worker in its
        // call until the box is closed.
        release = true;
        EXPECT_TRUE(WaitUntil([&] { return w.context.m_bJobRunning.load() == 0; }));
        EXPECT_EQ(success, w.context.GetLangText("ProgramInfo", "Info_FirmwareUpdateSuccess"));
        EXPECT_FALSE(w->m_btnProgram->isEnabled()) << "the buttons wait for the timer";
        w->OnTimer();
        EXPECT_TRUE(w->m_btnProgram->isEnabled());
        EXPECT_TRUE(w->m_btnUpdate->isEnabled());
        EXPECT_EQ(w->m_progress->GetPos(), 0);
        EXPECT_FALSE(w->m_timer.isActive());

        std::string question;
        AnswerNextPopup(2, [&](PopupBox& box) {
            question = box.m_info.strText;
            SaveScreenshot(GrabWithPopup(w.dlg, &box), QStringLiteral("exit_question_%1").arg(language));
        });
        QTest::keyClick(&w.dlg, Qt::Key_Escape);
        EXPECT_FALSE(question.empty());
    }
}

TEST(MainWindow, UpdateButtonRunsTheUpdateWorker) {
    // The real worker, in an installation whose service is configured, on a machine without a network
    // connection.
    TempDir folder;
    // The test works on a copy of the program's language and configuration files, so the service
    // settings can be changed without touching the originals. The recursive option takes the
    // folders with their contents and also suits the single file.
    for (const char* item : {"langs", "configs", "DodiriveDadiVer.ini"})
        std::filesystem::copy(std::filesystem::path(FWTOOL_PROGRAM_DIR) / item,
                              std::filesystem::path(folder.path()) / item,
                              std::filesystem::copy_options::recursive);
    // Written after the copy: if the configs folder held a file of this name, copying it onto an
    // existing one would throw, as no overwrite option is given.
    folder.Write("configs/UpdateService.ini", "[Service]\r\nsignKey=0123456789abcdef0123456789abcdef\r\n");
    TestWindow w;
    // Set before OnInitDialog, so that the start already uses the copied folder. The folder is
    // declared before the window and so is destroyed after it, which keeps the reference valid for
    // as long as the window lives.
    w.context.m_hooks.programFolder = [&folder] { return folder.path(); };
    w->OnInitDialog();
    w->show();
    // Both values play the leftovers of an earlier run. The click has to clear them before it
    // returns, or the new run could be judged by old results.
    w.context.m_bToolIsNewest = 1;
    w.context.m_nFirmwareFailure = 8;
    w.context.m_systemCalls.isConnected = [] { return false; };
    std::string told;
    bool buttonsDisabledMeanwhile = false;
    AnswerNextPopup(1, [&](PopupBox& box) {
        told = box.m_info.strText;
        buttonsDisabledMeanwhile = !w->m_btnProgram->isEnabled() && !w->m_btnUpdate->isEnabled();
    });
    w->m_btnUpdate->click();
    EXPECT_EQ(w.context.m_bToolIsNewest, 0);
    EXPECT_EQ(w.context.m_nFirmwareFailure, 0);
    EXPECT_FALSE(w->m_timer.isActive()) << "the update asks for the timer itself";
    EXPECT_TRUE(WaitUntil([&] { return w->m_btnUpdate->isEnabled(); }));
    EXPECT_EQ(told, w.context.GetLangText("WebInfo", "Info_NetworkNotConnected"));
    EXPECT_TRUE(buttonsDisabledMeanwhile);
    EXPECT_TRUE(w->m_btnProgram->isEnabled());
}

// A QTimer can only be started from the thread it lives in, so a worker does not touch m_timer but
// asks through StartProgressTimer, and the window starts it.
TEST(MainWindow, WorkerAsksForTheTimer) {
    TestWindow w;
    w->OnInitDialog();
    w.updateJob = [](CSystemContext& self) {
        self.m_bJobRunning = 1;
        self.Window()->StartProgressTimer(200);
        self.m_bJobRunning = 0;
    };
    w->m_btnUpdate->click();
    // The second condition covers a timer that has already ticked and stopped between two looks. A
    // stopped QTimer keeps its interval, so the next check holds in both cases.
    EXPECT_TRUE(WaitUntil([&] { return w->m_timer.isActive() || w->m_btnUpdate->isEnabled(); }));
    EXPECT_EQ(w->m_timer.interval(), 200);
    // Its first tick after the job sees the flag down and gives the buttons back.
    EXPECT_TRUE(WaitUntil([&] { return w->m_btnUpdate->isEnabled() && !w->m_timer.isActive(); }));
}

TEST(MainWindow, DragsByTheBackgroundOnly) {
    TestWindow w;
    w->OnInitDialog();
    w->show();
    const QPoint start = w->pos();
    // The title text lets presses through to the window, as the background does.
    for (QPoint local : {QPoint(10, 150), QPoint(400, 60)}) {
        const QPoint from = w->mapToGlobal(local);
        const QPoint before = w->pos();
        Send(&w.dlg, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Send(&w.dlg, QEvent::MouseMove, from + QPoint(7, 3), Qt::LeftButton);
        // The window follows the distance from the press, not the sum of the moves: after (7, 3)
        // and (37, -17) it stands at (37, -17) and not at (44, -14).
        Send(&w.dlg, QEvent::MouseMove, from + QPoint(37, -17), Qt::LeftButton);
        Send(&w.dlg, QEvent::MouseButtonRelease, from + QPoint(37, -17), Qt::NoButton);
        EXPECT_EQ(w->pos(), before + QPoint(37, -17));
        // After the release, moving the mouse moves nothing.
        Send(&w.dlg, QEvent::MouseMove, from + QPoint(90, 90), Qt::NoButton);
        EXPECT_EQ(w->pos(), before + QPoint(37, -17));
    }
    EXPECT_EQ(w->pos(), start + QPoint(74, -34));

    const QPoint before = w->pos();
    const QPoint onButton = w->m_btnUpdate->mapToGlobal(QPoint(20, 20));
    Send(w->m_btnUpdate, QEvent::MouseButtonPress, onButton, Qt::LeftButton);
    Send(w->m_btnUpdate, QEvent::MouseMove, onButton + QPoint(50, 50), Qt::LeftButton);
    Send(w->m_btnUpdate, QEvent::MouseButtonRelease, onButton + QPoint(50, 50), Qt::NoButton);
    EXPECT_EQ(w->pos(), before);
}

// The press hands the drag to the window system, which alone can move a window on Wayland; the window then
// never places itself. Only where the system refuses does it follow the mouse. Presses on a control or with
// another button ask nothing.
TEST(MainWindow, HandsTheDragToTheWindowSystemUnlessItRefuses) {
    const struct {
        const char* what;
        bool systemMoves;
        // Distance the window moves by its own code. It is zero when the system takes the drag, as
        // the replaced hook only gives an answer and moves nothing.
        QPoint moved;
    } cases[] = {
        {"the system moves the window", true, QPoint(0, 0)},
        {"the system refuses", false, QPoint(37, -17)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestWindow w;
        w->OnInitDialog();
        w->show();
        std::vector<QWindow*> asked;
        w->m_drag.m_systemMove = [&](QWindow* window) {
            asked.push_back(window);
            return c.systemMoves;
        };
        const QPoint from = w->mapToGlobal(QPoint(10, 150));
        const QPoint before = w->pos();
        Send(&w.dlg, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Send(&w.dlg, QEvent::MouseMove, from + QPoint(7, 3), Qt::LeftButton);
        Send(&w.dlg, QEvent::MouseMove, from + QPoint(37, -17), Qt::LeftButton);
        Send(&w.dlg, QEvent::MouseButtonRelease, from + QPoint(37, -17), Qt::NoButton);
        ASSERT_NE(w->windowHandle(), nullptr);
        // One press gives one request, with the handle of the window itself; the moves after it do
        // not ask again.
        EXPECT_EQ(asked, std::vector<QWindow*>{w->windowHandle()});
        EXPECT_EQ(w->pos(), before + c.moved);

        const QPoint onButton = w->m_btnUpdate->mapToGlobal(QPoint(20, 20));
        Send(w->m_btnUpdate, QEvent::MouseButtonPress, onButton, Qt::LeftButton);
        Send(w->m_btnUpdate, QEvent::MouseButtonRelease, onButton, Qt::NoButton);
        QMouseEvent right(QEvent::MouseButtonPress, w->mapFromGlobal(from), from, Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(&w.dlg, &right);
        EXPECT_EQ(asked.size(), 1u);
    }
}

// An update gives the buttons back before its worker has ended: it still clears the job flag and reads its
// results afterwards. A job asked for meanwhile does not start (nor touch the flag or the results); once the
// worker has ended, it does.
TEST(MainWindow, ANewJobStartsOnlyWhenThePreviousWorkerHasEnded) {
    for (const bool programNext : {true, false}) {
        SCOPED_TRACE(programNext ? "program button" : "update button");
        TestWindow w;
        w.discover = [](CSystemContext& self) {
            self.SetComPort("/dev/ttyACM0");
            self.m_bDeviceSeen = 1;
            return 1;
        };
        std::atomic<bool> finish{false};
        std::atomic<int> failureSeenAtEnd{-1};
        std::atomic<int> updates{0};
        // The first run gives the buttons back while it still works, and stays until it is told to
        // finish. A later run is only counted. The increment hands back the old value, so the
        // first run sees 0 and goes on.
        w.updateJob = [&](CSystemContext& self) {
            if (updates++ > 0)
                return;
            self.m_bJobRunning = 1;
            self.m_nFirmwareFailure = 8;
            self.EnableJobButtons(true);
            while (!finish.load() && !self.m_bStopRequested.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            failureSeenAtEnd = self.m_nFirmwareFailure;
            self.m_bJobRunning = 0;
        };
        std::atomic<int> flagAtProgramStart{-1};
        std::atomic<bool> programEnd{false};
        w.job = [&](CSystemContext& self) {
            flagAtProgramStart = self.m_bJobRunning.load();
            while (!programEnd.load() && !self.m_bStopRequested.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            self.m_bJobRunning = 0;
        };
        CGdipButton* next = programNext ? w->m_btnProgram : w->m_btnUpdate;
        w->OnInitDialog();
        w->show();
        w->m_btnUpdate->click();
        ASSERT_TRUE(WaitUntil([&] { return w->m_btnProgram->isEnabled(); }));

        next->click();
        EXPECT_EQ(flagAtProgramStart.load(), -1) << "no job started beside the running worker";
        EXPECT_EQ(updates.load(), 1);
        finish = true;
        EXPECT_TRUE(WaitUntil([&] { return !w.context.JobActive(); }));
        // A click on the update button sets this value to 0 when it starts a job, so the 8 shows
        // that the refused click did not get that far.
        EXPECT_EQ(failureSeenAtEnd.load(), 8) << "the old worker read its own result";

        next->click();
        if (programNext) {
            EXPECT_TRUE(WaitUntil([&] { return flagAtProgramStart.load() != -1; }));
            // The button raises the flag before the job begins. Were the old worker still running,
            // its last line would now lower the flag, and the next tick would give the buttons
            // back in the middle of the job.
            EXPECT_EQ(flagAtProgramStart.load(), 1);
            EXPECT_EQ(w.context.m_bJobRunning.load(), 1) << "the programming job keeps its flag";
            EXPECT_TRUE(w->m_timer.isActive());
            EXPECT_FALSE(w->m_btnProgram->isEnabled());
            programEnd = true;
            EXPECT_TRUE(WaitUntil([&] { return w.context.m_bJobRunning.load() == 0; }));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return updates.load() == 2; }));
        }
    }
}

// The exit waits for the worker without serving the window's events: a worker waiting for the window (here in
// a status call that is never served) is released, so nothing needs an event loop, also in a destructor.
TEST(MainWindow, StoppingNeedsNoEventLoopForAWorkerThatWaitsForTheWindow) {
    auto w = std::make_unique<TestWindow>();
    w->discover = [](CSystemContext& self) {
        self.SetComPort("/dev/ttyACM0");
        self.m_bDeviceSeen = 1;
        return 1;
    };
    std::atomic<bool> waitingForWindow{false};
    std::atomic<bool> ended{false};
    w->job = [&](CSystemContext& self) {
        waitingForWindow = true;
        self.ShowStatus("never shown", false);
        self.m_bJobRunning = 0;
        ended = true;
    };
    (*w)->OnInitDialog();
    (*w)->m_btnProgram->click();
    // No events are served from here on.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Sleeps instead of calling WaitUntil, which would serve the window's events and so let the
    // status call through. The limit of two seconds keeps a job that does not start from hanging
    // the test.
    while (!waitingForWindow.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The flag is raised just before ShowStatus; the pause gives the worker time to get into the
    // call.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto before = std::chrono::steady_clock::now();
    // Destroying the window has to free the waiting call and let the worker run to its end; the
    // ended flag shows that the lines after ShowStatus still ran. A deadlock would show as a test
    // that does not return, a slow release as more than a second.
    w.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_TRUE(ended.load());
}

TEST(MainWindow, DeviceChangeRefreshesThePortAlsoDuringAJob) {
    TestWindow w;
    int found = 0;
    // The found variable is read by reference at each search, so changing it between calls plugs
    // the device in and out.
    w.discover = [&](CSystemContext& self) {
        self.SetComPort(found ? "/dev/ttyACM0" : "");
        self.m_bDeviceSeen = found;
        return found;
    };
    w->OnInitDialog();
    const int installs = w.installs;
    found = 1;
    // Raised by hand, with no worker behind it: the refresh must not depend on the flag. It is
    // lowered again at the end, before the window is destroyed.
    w.context.m_bJobRunning = 1;
    w->OnDeviceChange();
    EXPECT_EQ(w.context.GetComPort(), "/dev/ttyACM0");
    EXPECT_EQ(w.installs, installs) << "a found device needs no driver";
    found = 0;
    w->OnDeviceChange();
    EXPECT_EQ(w.context.GetComPort(), "");
    EXPECT_EQ(w.installs, installs + 1);
    w.context.m_bJobRunning = 0;
}

} // namespace
