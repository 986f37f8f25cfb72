/*
 * Joins the main dialog to window::CMainWindow: clicks, timer ticks, device changes and session
 * messages go to the base class, and its requests for texts, buttons, the bar, popups and the
 * timer are carried out on the controls here. Calls for the window's thread are announced by a
 * posted kCallMessage, which OnMessage answers with ServeCalls. OnInitDialog attaches the controls
 * and loads the settings and pictures before it runs Layout. Layout makes everything that depends
 * on the DPI and is repeated when that changes.
 */
#include "win32ui/tool_dialog.h"

#include "platform/wide_text_win32.h"
#include "win32ui/high_contrast.h"
#include "win32ui/paint_background.h"
#include "win32ui/popup_box.h"
#include "window/control_names.h"

#include <dbt.h>

namespace {
namespace layout = window::main_window;
} // namespace

CTORVAN_FIRMWARE_UPDATE_TOOLDlg::CTORVAN_FIRMWARE_UPDATE_TOOLDlg()
    : CDialog(kTemplate, nullptr), window::CMainWindow([this] {
          // Posts instead of sending, so the caller does not wait for the window here. The result
          // is false while there is no window to post to, or when the message cannot be queued.
          HWND target = m_hCallTarget.load();
          return target != nullptr && PostMessageW(target, kCallMessage, 0, 0) != FALSE;
      }) {}

CTORVAN_FIRMWARE_UPDATE_TOOLDlg::~CTORVAN_FIRMWARE_UPDATE_TOOLDlg() {
    // The job is stopped before the resources go, while this object is still whole and can take
    // its last calls.
    StopJob();
    if (m_bmpBackground)
        DeleteObject(m_bmpBackground);
    if (m_hStatusBrush)
        DeleteObject(m_hStatusBrush);
    if (m_hIcon)
        DestroyIcon(m_hIcon);
    if (m_hSmallIcon)
        DestroyIcon(m_hSmallIcon);
}

BOOL CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnInitDialog() {
    // From here on the callback given in the constructor can reach the window.
    m_hCallTarget.store(m_hWnd);
    m_scale = CDpiScale::ForWindow(m_hWnd);
    m_btnProgram.Attach(GetDlgItem(window::id::kProgram));
    m_btnUpdate.Attach(GetDlgItem(window::id::kUpdate));
    m_btnExit.Attach(GetDlgItem(window::id::kExit));
    m_progress.Attach(GetDlgItem(window::id::kProgress));
    m_editStatus.Attach(GetDlgItem(window::id::kStatus));
    m_staticTitle = GetDlgItem(window::id::kTitle);

    m_progress.SetPos(0);
    const window::Rgb ground = window::colour::kStatusGround;
    // Handed out each time the status box asks for its colours, so it has to last as long as the
    // window. It does not depend on the DPI and is therefore not made in Layout.
    m_hStatusBrush = CreateSolidBrush(RGB(ground.r, ground.g, ground.b));
    // Language, program folder, versions (their line goes to the status box) and fonts.
    m_context.LoadStartSettings();
    const CSystemContext& c = m_context;

    // Comes after the start settings, which supply the language and the version. The version
    // follows the name without a space, as in "Name(1.0)".
    const std::wstring title =
        platform::Widen(c.GetLangText("GUI", "app_FirmwareUpdateTool") + "(" + c.m_strToolVersion + ")");
    SetWindowTextW(m_hWnd, title.c_str());
    SetWindowTextW(m_staticTitle, title.c_str());
    LoadPngResource(window::PictureId::MainBackground, m_background);

    struct ButtonSetup {
        CGdipButton& button;
        const char* key;
        window::PictureId normal, alternate;
    };
    // The program button uses one picture for both states, while the other two change theirs in
    // the alternate state.
    const ButtonSetup buttons[] = {
        {m_btnProgram, "button_ProgramFirmware", window::PictureId::ProgramButton,
         window::PictureId::ProgramButton},
        {m_btnUpdate, "button_NewVersionQuery", window::PictureId::JobButton,
         window::PictureId::JobButtonAlt},
        {m_btnExit, "button_Exit", window::PictureId::JobButton, window::PictureId::JobButtonAlt},
    };
    for (const ButtonSetup& b : buttons) {
        b.button.SetCaption(c.GetLangText("GUI", b.key));
        b.button.SetCaptionColor(window::colour::kText);
        b.button.LoadStdImage(b.normal);
        b.button.LoadAltImage(b.alternate);
    }
    // Needs the scale, the font settings and the background picture, all of which are ready by
    // now.
    Layout();

    // A failure here is shown in the status box but does not keep the window from opening.
    if (!m_context.LoadDeviceAndSite())
        ShowStatus(c.GetLangText("ProgramInfo", "Info_CreateLogFileError"), true);
    CentreOnWorkArea(m_hWnd, m_scale, layout::kWidth, layout::kHeight, m_hWnd);
    // TRUE leaves the choice of the first focused control to the dialog manager.
    return TRUE;
}

// Can be run repeatedly: it deletes the icons and the background of the former size, builds new
// ones from m_scale and places each control again. The caller has to set m_scale first.
void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::Layout() {
    const CSystemContext& c = m_context;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The icons are loaded without LR_SHARED, so this object owns them and has to destroy them. At
    // the first run both handles are null.
    for (HICON* icon : {&m_hIcon, &m_hSmallIcon}) {
        if (*icon)
            DestroyIcon(*icon);
    }
    m_hIcon = static_cast<HICON>(LoadImageW(instance,
                                            MAKEINTRESOURCEW(static_cast<int>(window::PictureId::AppIcon)),
                                            IMAGE_ICON, m_scale.Px(32), m_scale.Px(32), 0));
    m_hSmallIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(static_cast<int>(window::PictureId::AppIcon)), IMAGE_ICON,
                   m_scale.Px(16), m_scale.Px(16), 0));
    // The window keeps the handles and not copies, so it must be given the new icons after the old
    // ones were destroyed.
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));

    if (m_bmpBackground)
        DeleteObject(m_bmpBackground);
    m_bmpBackground =
        RenderBitmap(m_background.Bitmap(), m_scale.Px(layout::kWidth), m_scale.Px(layout::kHeight));

    // The font comes from the settings, and its size is scaled like the rectangles so that the
    // text still fits them.
    m_pTitleFont.Reset(
        CreateUiFont(m_scale.Px(c.m_fontTitle.size), c.m_fontTitle.weight, c.m_fontTitle.name));
    SendMessageW(m_staticTitle, WM_SETFONT, reinterpret_cast<WPARAM>(m_pTitleFont.Get()), FALSE);
    m_scale.Place(m_staticTitle, layout::kTitle);

    const std::pair<CGdipButton*, window::Rect> buttons[] = {
        {&m_btnProgram, layout::kProgram}, {&m_btnUpdate, layout::kUpdate}, {&m_btnExit, layout::kExit}};
    for (const auto& [button, rect] : buttons) {
        button->SetCaptionFont(c.m_fontButton.name, m_scale.Px(c.m_fontButton.size), c.m_fontButton.weight);
        // Takes the unscaled rectangle, because it names a place in the background picture's own
        // pixels. The next line scales the same rectangle for the screen.
        button->SetBackground(m_background.Bitmap(), rect);
        m_scale.Place(button->Handle(), rect);
    }

    m_scale.Place(m_progress.Handle(), layout::kProgress);
    for (const window::ControlName& name : window::kMainControlNames) {
        // The buttons' texts are their captions already; the bar's text is only its name.
        if (name.role == window::ControlRole::ProgressBar)
            SetWindowTextW(GetDlgItem(name.id), platform::Widen(c.GetLangText("GUI", name.key)).c_str());
    }
    m_scale.Place(m_editStatus.Handle(), layout::kStatus);
    m_pInfoFont.Reset(CreateUiFont(m_scale.Px(c.m_fontInfo.size), c.m_fontInfo.weight, c.m_fontInfo.name));
    SendMessageW(m_editStatus.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(m_pInfoFont.Get()), FALSE);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetStatusText(const std::string& text) {
    m_editStatus.SetText(text);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetJobButton(int id, bool enable, int state, int altState) {
    // An id other than the program or update button's selects the exit button.
    CGdipButton& button = id == window::id::kProgram  ? m_btnProgram
                          : id == window::id::kUpdate ? m_btnUpdate
                                                      : m_btnExit;
    // Whether the button can be pressed and how it looks are set separately, so the caller has to
    // pass an `enable` and a `state` that agree.
    EnableWindow(button.Handle(), enable ? TRUE : FALSE);
    button.SetLookState(state, altState);
}

int CTORVAN_FIRMWARE_UPDATE_TOOLDlg::RunPopupBox(const PopupBoxInfo& info) {
    ::PopupBox box(m_hWnd);
    box.SetPopupInfo(info);
    // Returns once the box is closed, with 1 for OK and 2 otherwise. Meanwhile the box's message
    // loop still delivers timer and call messages to this window, so its handlers can run before
    // this returns.
    return box.DoModal();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetBarRange(int lower, int upper) {
    m_progress.SetRange(lower, upper);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::GetBarRange(int& lower, int& upper) const {
    m_progress.GetRange(lower, upper);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetBarPos(int pos) {
    m_progress.SetPos(pos);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::StartTimer(int intervalMs) {
    // Without a callback the ticks arrive as WM_TIMER in OnMessage. Starting it again under the
    // same id replaces the running timer and its interval.
    SetTimer(m_hWnd, kProgressTimer, static_cast<UINT>(intervalMs), nullptr);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::StopTimer() {
    KillTimer(m_hWnd, kProgressTimer);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::JobStarted() {
    SetShutdownReason();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::JobEnded() {
    // Posted, because Windows accepts the removal of the shutdown reason only from the thread that
    // created the window. The reason therefore remains until the message is handled.
    if (HWND target = m_hCallTarget.load())
        PostMessageW(target, kJobEndedMessage, 0, 0);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetShutdownReason() {
    // Windows shows this text to the user when the running job holds up a shutdown.
    const std::wstring why = platform::Widen(m_context.GetLangText("ProgramInfo", "Info_FirmwareUpdating"));
    ShutdownBlockReasonCreate(m_hWnd, why.c_str());
}

LRESULT CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnQueryEndSession() {
    // Once the session may end, the reason is withdrawn and TRUE agrees to it. Otherwise FALSE
    // asks Windows to wait.
    if (SessionMayEnd()) {
        ShutdownBlockReasonDestroy(m_hWnd);
        return TRUE;
    }
    // Set again: the end message of the job before may have come after this one started.
    SetShutdownReason();
    return FALSE;
}

// Gives 0 when no direct child of the dialog has the focus. GetFocus knows only this thread's
// windows, so that includes the focus being in another program.
int CTORVAN_FIRMWARE_UPDATE_TOOLDlg::FocusedControl() const {
    const HWND focus = GetFocus();
    return focus && GetParent(focus) == m_hWnd ? GetDlgCtrlID(focus) : 0;
}

// The final TRUE says that the value passed is a window handle. With FALSE it would be read as a
// direction to move in.
void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::FocusControl(int id) {
    // Through the dialog manager, which also keeps its default button and the focus mark right.
    SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(id)), TRUE);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnExitCommand() {
    // The dialog stays open when the exit is not confirmed.
    if (ConfirmExit())
        EndDialog(2);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnCommand(int id, int notifyCode) {
    (void)notifyCode;
    switch (id) {
    case window::id::kProgram:
        OnProgramButton();
        break;
    case window::id::kUpdate:
        OnUpdateButton();
        break;
    case window::id::kExit: // also Escape and a close request
        OnExitCommand();
        break;
    case IDOK: {
        // Enter presses the button that has the focus; without one it does nothing (it never ends the tool
        // unasked).
        const HWND focus = GetFocus();
        // A button can be disabled while it has the focus, and Enter must not start what a click
        // could not.
        if (focus && GetParent(focus) == m_hWnd && IsWindowEnabled(focus)) {
            const int focused = GetDlgCtrlID(focus);
            // Only these three ids are passed on. None is handled as IDOK, so the call back into
            // OnCommand goes no deeper.
            if (focused == window::id::kProgram || focused == window::id::kUpdate ||
                focused == window::id::kExit)
                OnCommand(focused, BN_CLICKED);
        }
        break;
    }
    default:
        break;
    }
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnPaint() {
    PAINTSTRUCT ps;
    // Also marks the window as painted. Without this pair Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(m_hWnd, &client);
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    // The added 1 rounds an odd remainder up: a client width of 37 and an icon of 32 give (37 - 32
    // + 1) / 2 = 3.
    DrawIcon(dc, (client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2, m_hIcon);
    EndPaint(m_hWnd, &ps);
}

// Returns true when the message is answered, with the reply in `result`, and false to let the
// default handling go on.
bool CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case kCallMessage:
        ServeCalls();
        return true;
    case WM_QUERYENDSESSION:
        result = OnQueryEndSession();
        return true;
    case WM_ENDSESSION:
        // Zero means that the session is not ending after all, so nothing is wound up.
        if (wParam)
            OnSessionEnd(kSessionEndBound);
        return true;
    case kJobEndedMessage:
        ShutdownBlockReasonDestroy(m_hWnd);
        return true;
    case WM_TIMER:
        // The timer's id is not compared, so a further timer on this window would drive OnTimer as
        // well.
        OnTimer();
        return false;
    case WM_DEVICECHANGE:
        // This event reaches top-level windows without registration, but it does not say which
        // device came or went.
        if (wParam == DBT_DEVNODES_CHANGED)
            OnDeviceChange();
        result = TRUE;
        return true;
    case WM_ERASEBKGND:
        PaintBackground(m_hWnd, reinterpret_cast<HDC>(wParam), m_bmpBackground);
        result = 1;
        return true;
    case WM_PAINT:
        // Minimised, the icon; otherwise the dialog's own painting over the erased background.
        if (!IsIconic(m_hWnd))
            return false;
        OnPaint();
        return true;
    case WM_CTLCOLORSTATIC:
    // A read-only or disabled edit box asks for its colours with WM_CTLCOLORSTATIC and an editable
    // one with WM_CTLCOLOREDIT, so both messages share this branch.
    case WM_CTLCOLOREDIT: {
        const auto control = reinterpret_cast<HWND>(lParam);
        const auto dc = reinterpret_cast<HDC>(wParam);
        if (control == m_editStatus.Handle()) {
            const window::Rgb c = window::colour::kText;
            const bool contrast = HighContrastOn();
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, contrast ? GetSysColor(COLOR_WINDOWTEXT) : RGB(c.r, c.g, c.b));
            // Windows does not delete a brush returned here. The system's brush needs no deletion,
            // and the window's own goes in the destructor.
            result = reinterpret_cast<LRESULT>(contrast ? GetSysColorBrush(COLOR_WINDOW) : m_hStatusBrush);
            return true;
        }
        return TransparentText(control, dc, {window::id::kTitle}, window::colour::kText, result);
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // The sender is found by its window handle, and an item that belongs to none of the three
        // gets the default handling.
        for (CGdipButton* b : {&m_btnProgram, &m_btnUpdate, &m_btnExit}) {
            if (item->hwndItem == b->Handle()) {
                b->DrawItem(*item);
                result = TRUE;
                return true;
            }
        }
        return false;
    }
    case WM_SHOWWINDOW:
        InvalidateRect(m_hWnd, nullptr, TRUE);
        return false;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
        // A high-contrast theme switched on or off: everything is drawn afresh in its colours.
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return false;
    case WM_QUERYDRAGICON:
        result = reinterpret_cast<LRESULT>(m_hIcon);
        return true;
    case WM_DPICHANGED: {
        // Both halves of wParam carry the same DPI, where 144 stands for 150 %. The scale is set
        // before Layout, which reads it for each size.
        m_scale = CDpiScale(HIWORD(wParam));
        Layout();
        MoveToSuggestedRect(m_hWnd, lParam);
        return true;
    }
    default:
        // Only messages without a case of their own reach the drag helper, and they still get the
        // default handling afterwards.
        m_drag.Route(m_hWnd, message, wParam, lParam);
        return false;
    }
}
