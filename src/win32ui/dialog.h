#pragma once

#include <windows.h>

// The little of a dialog class the tool's two dialogs need: a modal run of a dialog template whose messages
// reach the object's methods.
class CDialog {
public:
    CDialog(int templateId, HWND owner) : m_hOwner(owner), m_templateId(templateId) {}
    virtual ~CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog on the calling thread until EndDialog; its result, or -1 when it could not be made.
    INT_PTR DoModal();
    void EndDialog(INT_PTR result) { ::EndDialog(m_hWnd, result); }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

    HWND m_hWnd = nullptr;

protected:
    // Once the controls exist; TRUE lets the system give the first control the focus.
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnCommand(int id, int notifyCode) {
        (void)id;
        (void)notifyCode;
    }
    // Any other message; true when handled, with its result in `result`.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        (void)message;
        (void)wParam;
        (void)lParam;
        (void)result;
        return false;
    }

    HWND m_hOwner;

private:
    static INT_PTR CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    int m_templateId;
};
