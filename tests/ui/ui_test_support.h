#pragma once

#include "ui/tool_dialog.h"

#include <QImage>
#include <QKeyCombination>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class PopupBox;

// Waits (serving events) until `done` holds or about two seconds have passed; the result of `done`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 2000);

// Answers the next message box once it is shown: `inspect` sees it first, then `answer` is given
// (1 presses OK, 2 presses Cancel, 0 presses Escape).
void AnswerNextPopup(int answer, std::function<void(PopupBox&)> inspect = {});

// Presses `keys` in the next message box once it is shown, each delivered to the widget that has the keyboard
// focus then, as a keyboard would; `inspect` sees the box first.
void PressKeysInNextPopup(std::vector<QKeyCombination> keys, std::function<void(PopupBox&)> inspect = {});
// Presses `key` (with `modifiers`) where the keyboard focus is.
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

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
// device discovery, driver installation and the jobs are whatever the test gives. The test drives the
// window's own context (`context`); `->` reaches the window.
class TestWindow {
public:
    explicit TestWindow(std::string language = "en");
    ~TestWindow() { dlg.StopJob(); }

    // Declared before the window: they outlive its job.
    std::function<int(CSystemContext&)> discover = [](CSystemContext&) { return 0; };
    std::function<void(CSystemContext&)> job = [](CSystemContext& c) { c.m_bJobRunning = 0; };
    // Without one, the update button runs the real update worker.
    std::function<void(CSystemContext&)> updateJob;
    std::atomic<int> discoveries{0};
    std::atomic<int> installs{0};
    bool logCreated = true;

    CTORVAN_FIRMWARE_UPDATE_TOOLDlg dlg;
    CSystemContext& context = dlg.m_context;
    CTORVAN_FIRMWARE_UPDATE_TOOLDlg* operator->() { return &dlg; }

private:
    std::string m_language;
};
