#pragma once

#include <string>

// What a caller hands to the tool's message box (__TagPopupBoxInfo; a name with two leading underscores is
// reserved in C++).
struct PopupBoxInfo {
    int nType = 1; // 1: OK only, 2: OK and Cancel
    std::string strOK;
    std::string strCancel;
    std::string strTitle;
    std::string strText;
};

// What only the main window can do. The workers and the subsystems reach the window through this, from any
// thread; the window carries each call over to its own thread.
class IToolWindow {
public:
    virtual ~IToolWindow() = default;

    // Replaces the status box's text; with popup, also shows it in the message box and returns once closed.
    virtual void ShowStatus(const std::string& text, bool popup) = 0;
    // Enables or disables the programming and update buttons together with their look.
    virtual void EnableJobButtons(bool enable) = 0;
    // Shows the message box and returns 1 for OK, 2 for Cancel.
    virtual int PopupBox(const PopupBoxInfo& info) = 0;
    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetProgressPos(int pos) = 0;
    // (Re)starts timer 0, which shows the progress counter and ends the job's display.
    virtual void StartProgressTimer(int intervalMs) = 0;
    // A job's worker has ended; called once per job, from that worker, as its last act. A front-end that
    // needs to act on it carries it over to its own thread.
    virtual void JobEnded() {}
};
