#pragma once

#include "ui/tool_dialog.h"

#include <QImage>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <string>

class PopupBox;

// Waits (serving events) until `done` holds or about two seconds have passed; the result of `done`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 2000);

// Answers the next message box once it is shown: `inspect` sees it first, then `answer` is given
// (1 presses OK, 2 presses Cancel, 0 presses Escape).
void AnswerNextPopup(int answer, std::function<void(PopupBox&)> inspect = {});

// While it lives, every message box is shown to `seen` and then answered with OK.
class AnswerEveryPopup {
public:
    explicit AnswerEveryPopup(std::function<void(PopupBox&)> seen);
    ~AnswerEveryPopup();

private:
    QTimer* m_pTimer;
};

// Saves a picture under the build's screenshot folder; returns its path.
QString SaveScreenshot(const QImage& image, const QString& name);
// The window as shown, with an open message box drawn where it stands.
QImage GrabWithPopup(QWidget& window, QWidget* popup);

// The main window on its own: the program folder is the build's, the language is chosen by the test, and
// device discovery, driver installation and the jobs are whatever the test gives.
class TestWindow : public CTORVAN_FIRMWARE_UPDATE_TOOLDlg {
public:
    explicit TestWindow(std::string language = "en") : m_language(std::move(language)) {}
    ~TestWindow() override { StopJob(); }

    std::function<int(TestWindow&)> discover = [](TestWindow&) { return 0; };
    std::function<void(TestWindow&)> job = [](TestWindow& w) { w.m_bJobRunning = 0; };
    // Without one, the update button runs the real update worker.
    std::function<void(TestWindow&)> updateJob;
    std::atomic<int> discoveries{0};
    std::atomic<int> installs{0};
    bool logCreated = true;

protected:
    std::string ProgramFolder() override;
    std::string SystemLanguage() override { return m_language; }
    int DiscoverDevice() override {
        ++discoveries;
        return discover(*this);
    }
    int InstallDriver() override {
        ++installs;
        return 0;
    }
    bool CreateCommLog() override { return logCreated; }
    bool WatchDeviceChanges() override { return false; }
    void RunProgrammingJob() override { job(*this); }
    void RunUpdateJob() override {
        if (updateJob)
            updateJob(*this);
        else
            CTORVAN_FIRMWARE_UPDATE_TOOLDlg::RunUpdateJob();
    }

private:
    std::string m_language;
};
