/*
 * Hosts the tool's main window as a frameless Qt dialog. The constructor creates and connects the
 * widgets; OnInitDialog then loads the settings and uses them for texts, fonts and pictures, so it
 * has to run before the window is of use. After that, clicks and timer ticks go to their handlers,
 * while short methods carry status, bar and button changes to the widgets. Control links ids to
 * widgets for naming, focus and button state. The Exit button, Escape and a close request share
 * one way out, OnExitCommand.
 */
#include "ui/tool_dialog.h"

#include "ui/gdip_button.h"
#include "ui/png_resource.h"
#include "ui/popup_box.h"
#include "ui/status_box.h"
#include "ui/style_progress.h"
#include "ui/ui_font.h"
#include "ui/window_geometry.h"
#include "window/control_names.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

namespace layout = window::main_window;

// Reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

CTORVAN_FIRMWARE_UPDATE_TOOLDlg::CTORVAN_FIRMWARE_UPDATE_TOOLDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), window::CMainWindow([this] {
          // Posts ServeCalls to the thread this window lives in, so the function can be called
          // from another thread. ServeCalls runs later from the event loop, not inside the call,
          // and the result tells whether it could be queued. Calls still queued when the window is
          // destroyed are dropped.
          return QMetaObject::invokeMethod(
              this, [this] { ServeCalls(); }, Qt::QueuedConnection);
      }) {
    // The running copy is found by this name, whatever the caption.
    setObjectName(QLatin1String(window::kWindowClassName));
    // The background picture covers the whole window; filling it first would only be painted over.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_icon = LoadAppIcon();

    // The widgets are children of the window, which deletes them; the destructor need not.
    m_staticTitle = new QLabel(this);
    m_staticTitle->setObjectName(QStringLiteral("title"));
    m_btnProgram = new CGdipButton(this);
    m_btnProgram->setObjectName(QStringLiteral("program"));
    m_btnUpdate = new CGdipButton(this);
    m_btnUpdate->setObjectName(QStringLiteral("update"));
    m_btnExit = new CGdipButton(this);
    m_btnExit->setObjectName(QStringLiteral("exit"));
    m_progress = new StyleProgress(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_editStatus = new CStatusBox(this);
    m_editStatus->setObjectName(QStringLiteral("status"));

    connect(m_btnProgram, &QAbstractButton::clicked, this, [this] { OnProgramButton(); });
    connect(m_btnUpdate, &QAbstractButton::clicked, this, [this] { OnUpdateButton(); });
    connect(m_btnExit, &QAbstractButton::clicked, this, [this] { OnExitCommand(); });
    // A coarse timer may be about 5 percent off its interval, so ticks are no exact clock.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CTORVAN_FIRMWARE_UPDATE_TOOLDlg::~CTORVAN_FIRMWARE_UPDATE_TOOLDlg() {
    // Done here, while the widgets, the timer and this class's overrides still exist; by the time
    // the base class destructors run, the members are gone.
    StopJob();
}

// The caption and the tool tip carry the full title, while the label shows it shortened with an
// ellipsis to the width of kTitle. The measuring uses m_titleFont, so that font has to be set
// before the call.
void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetTitle(const QString& title) {
    setWindowTitle(title);
    m_staticTitle->setToolTip(title);
    const QFontMetrics metrics(m_titleFont);
    m_staticTitle->setText(metrics.elidedText(title, Qt::ElideRight, layout::kTitle.width));
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnInitDialog() {
    setWindowIcon(m_icon);
    // The bar is built at position 50 of 0 to 100 and would otherwise start half full.
    m_progress->SetPos(0);
    m_editStatus->SetTextColour(m_crText);
    // Language, program folder, versions (their line goes to the status box) and fonts.
    m_context.LoadStartSettings();
    const CSystemContext& c = m_context;

    m_titleFont = CreateUiFont(c.m_fontTitle.size, c.m_fontTitle.weight, Q(c.m_fontTitle.name));
    m_staticTitle->setFont(m_titleFont);
    m_staticTitle->setAlignment(Qt::AlignCenter);
    QPalette pal = m_staticTitle->palette();
    pal.setColor(QPalette::WindowText, m_crText);
    m_staticTitle->setPalette(pal);
    // With the text "Updater" and version "1.2" the title reads "Updater(1.2)".
    SetTitle(Q(c.GetLangText("GUI", "app_FirmwareUpdateTool") + "(" + c.m_strToolVersion + ")"));
    m_staticTitle->setGeometry(ToQRect(layout::kTitle));

    LoadPngResource(window::PictureId::MainBackground, m_bmpBackground);

    struct ButtonSetup {
        CGdipButton* button;
        const char* key;
        window::PictureId normal, alternate;
        window::Rect rect;
    };
    // The program button names the same picture twice, so its picture does not differ between the
    // normal and the alternate look.
    const ButtonSetup buttons[] = {
        {m_btnProgram, "button_ProgramFirmware", window::PictureId::ProgramButton,
         window::PictureId::ProgramButton, layout::kProgram},
        {m_btnUpdate, "button_NewVersionQuery", window::PictureId::JobButton, window::PictureId::JobButtonAlt,
         layout::kUpdate},
        {m_btnExit, "button_Exit", window::PictureId::JobButton, window::PictureId::JobButtonAlt,
         layout::kExit},
    };
    for (const ButtonSetup& b : buttons) {
        b.button->SetCaption(Q(c.GetLangText("GUI", b.key)));
        b.button->SetCaptionFont(Q(c.m_fontButton.name), c.m_fontButton.size, c.m_fontButton.weight);
        b.button->SetCaptionColor(m_crText);
        b.button->LoadStdImage(b.normal);
        b.button->LoadAltImage(b.alternate);
        b.button->setGeometry(ToQRect(b.rect));
    }

    m_progress->setGeometry(ToQRect(layout::kProgress));
    m_editStatus->setGeometry(ToQRect(layout::kStatus));
    m_infoFont = CreateUiFont(c.m_fontInfo.size, c.m_fontInfo.weight, Q(c.m_fontInfo.name));
    m_editStatus->setFont(m_infoFont);

    // These are the names a screen reader speaks, in the language loaded above. An id that Control
    // does not know would name the title label instead.
    for (const window::ControlName& name : window::kMainControlNames)
        Control(name.id)->setAccessibleName(Q(c.GetLangText("GUI", name.key)));
    const int* order = std::begin(layout::kFocusOrder);
    // Links neighbours pair by pair: an order A, B, C gives (A, B), then (B, C). The pairs have to
    // run from front to back, as each one builds on the place the previous one gave its first
    // widget.
    for (const int* next = order + 1; next != std::end(layout::kFocusOrder); ++next)
        setTabOrder(Control(*(next - 1)), Control(*next));
    // The system gives a dialog's first control the focus.
    Control(*order)->setFocus(Qt::OtherFocusReason);

    WatchDeviceChanges();
    // A failure is shown to the user, and the set-up goes on.
    if (!m_context.LoadDeviceAndSite())
        ShowStatus(c.GetLangText("ProgramInfo", "Info_CreateLogFileError"), true);

    // Fixed before the centring below, which reads size().
    setFixedSize(layout::kWidth, layout::kHeight);
    if (QScreen* s = screen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetStatusText(const std::string& text) {
    m_editStatus->setPlainText(Q(text));
}

// An unknown id yields the title label, never null, so callers use the result without a check.
QWidget* CTORVAN_FIRMWARE_UPDATE_TOOLDlg::Control(int id) const {
    switch (id) {
    case window::id::kProgram:
        return m_btnProgram;
    case window::id::kUpdate:
        return m_btnUpdate;
    case window::id::kExit:
        return m_btnExit;
    case window::id::kProgress:
        return m_progress;
    case window::id::kStatus:
        return m_editStatus;
    default:
        return m_staticTitle;
    }
}

// The id has to be kProgram, kUpdate or kExit: the cast is unchecked, and the other widgets are no
// CGdipButton.
void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetJobButton(int id, bool enable, int state, int altState) {
    auto* button = static_cast<CGdipButton*>(Control(id));
    button->setEnabled(enable);
    button->SetLookState(state, altState);
}

int CTORVAN_FIRMWARE_UPDATE_TOOLDlg::FocusedControl() const {
    // The window's focus widget, kept while another window is active, so a focus moved then comes back.
    const QWidget* focused = focusWidget();
    // Reports the focus just for controls in the tab order; with no focus, or with it elsewhere,
    // the result is 0.
    for (int id : layout::kFocusOrder) {
        if (focused && focused == Control(id))
            return id;
    }
    return 0;
}

// In an inactive window this only records the focus widget, which gets the keyboard when the
// window is next activated.
void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::FocusControl(int id) {
    Control(id)->setFocus(Qt::OtherFocusReason);
}

// Blocks until the box is closed, with 1 for OK and 2 otherwise. The box runs its own event loop,
// so timer ticks and queued ServeCalls still arrive meanwhile, and code around this call must
// allow for that.
int CTORVAN_FIRMWARE_UPDATE_TOOLDlg::RunPopupBox(const PopupBoxInfo& info) {
    ::PopupBox box(this);
    box.SetPopupInfo(info);
    return box.DoModal();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetBarRange(int lower, int upper) {
    m_progress->SetRange(lower, upper);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::GetBarRange(int& lower, int& upper) const {
    m_progress->GetRange(lower, upper);
}

// The position is clamped to the current range, so a new range has to be set first: 150 in 0 to
// 100 shows as 100.
void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetBarPos(int pos) {
    m_progress->SetPos(pos);
}

// Ticks repeat until StopTimer; calling this while the timer runs starts the interval afresh.
void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::StartTimer(int intervalMs) {
    m_timer.start(intervalMs);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::StopTimer() {
    m_timer.stop();
}

// If ConfirmExit returns false, the window stays open and nothing changes here.
void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnExitCommand() {
    if (ConfirmExit())
        done(2);
}

// Escape arrives here; the base version would close the dialog without asking.
void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::reject() {
    OnExitCommand();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::closeEvent(QCloseEvent* event) {
    // Refused first, so that the request alone never closes the window; done(2) does so once the
    // exit is confirmed.
    event->ignore();
    OnExitCommand();
}

// Nothing is filled beforehand, as WA_OpaquePaintEvent is set, so the picture has to be as large
// as the window: it is drawn unscaled from the top left corner.
void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (isMinimized())
        m_icon.paint(&p, rect());
    else
        p.drawImage(QPoint(0, 0), m_bmpBackground);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    update();
}

// Without a frame the window has no title bar to drag by. All three mouse handlers pass the event
// to m_drag first, so it sees a press, its moves and the release as one sequence.
void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::mousePressEvent(QMouseEvent* event) {
    m_drag.Press(event);
    QDialog::mousePressEvent(event);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::mouseMoveEvent(QMouseEvent* event) {
    m_drag.Move(event);
    QDialog::mouseMoveEvent(event);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::mouseReleaseEvent(QMouseEvent* event) {
    m_drag.Release(event);
    QDialog::mouseReleaseEvent(event);
}
