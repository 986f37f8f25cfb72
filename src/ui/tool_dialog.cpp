#include "ui/tool_dialog.h"

#include "ui/gdip_button.h"
#include "ui/png_resource.h"
#include "ui/popup_box.h"
#include "ui/status_box.h"
#include "ui/style_progress.h"
#include "ui/ui_font.h"
#include "ui/window_class.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

CTORVAN_FIRMWARE_UPDATE_TOOLDlg::CTORVAN_FIRMWARE_UPDATE_TOOLDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
    // The running copy is found by this name, whatever the caption.
    setObjectName(QLatin1String(kWindowClassName));
    // The background picture covers the whole window; filling it first would only be painted over.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_icon = LoadAppIcon();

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
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });

    m_context.AttachWindow(this);
}

CTORVAN_FIRMWARE_UPDATE_TOOLDlg::~CTORVAN_FIRMWARE_UPDATE_TOOLDlg() {
    StopJob();
    m_context.AttachWindow(nullptr);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetTitle(const QString& title) {
    setWindowTitle(title);
    m_staticTitle->setToolTip(title);
    const QFontMetrics metrics(m_titleFont);
    m_staticTitle->setText(metrics.elidedText(title, Qt::ElideRight, 730));
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnInitDialog() {
    setWindowIcon(m_icon);
    m_progress->SetPos(0);
    m_editStatus->setEnabled(false);
    m_editStatus->SetTextColour(m_crText);
    m_crText = QColor(200, 200, 200);
    // Language, program folder, versions (their line goes to the status box) and fonts.
    m_context.LoadStartSettings();
    const CSystemContext& c = m_context;

    m_titleFont = CreateUiFont(c.m_fontTitle.size, c.m_fontTitle.weight, Q(c.m_fontTitle.name));
    m_staticTitle->setFont(m_titleFont);
    m_staticTitle->setAlignment(Qt::AlignCenter);
    QPalette pal = m_staticTitle->palette();
    pal.setColor(QPalette::WindowText, m_crText);
    m_staticTitle->setPalette(pal);
    SetTitle(Q(c.GetLangText("GUI", "app_FirmwareUpdateTool") + "(" + c.m_strToolVersion + ")"));
    m_staticTitle->setGeometry(35, 45, 730, 40);

    LoadPngResource(PictureId::MainBackground, m_bmpBackground);

    struct ButtonSetup {
        CGdipButton* button;
        const char* key;
        PictureId normal, alternate;
        QRect rect;
    };
    const ButtonSetup buttons[] = {
        {m_btnProgram, "button_ProgramFirmware", PictureId::ProgramButton, PictureId::ProgramButton,
         QRect(32, 220, 338, 157)},
        {m_btnUpdate, "button_NewVersionQuery", PictureId::JobButton, PictureId::JobButtonAlt,
         QRect(420, 212, 338, 63)},
        {m_btnExit, "button_Exit", PictureId::JobButton, PictureId::JobButtonAlt, QRect(420, 320, 338, 63)},
    };
    for (const ButtonSetup& b : buttons) {
        b.button->SetCaption(Q(c.GetLangText("GUI", b.key)));
        b.button->SetCaptionFont(Q(c.m_fontButton.name), c.m_fontButton.size, c.m_fontButton.weight);
        b.button->SetCaptionColor(m_crText);
        b.button->LoadStdImage(b.normal);
        b.button->LoadAltImage(b.alternate);
        b.button->setGeometry(b.rect);
    }

    m_progress->setGeometry(32, 460, 770, 40);
    m_editStatus->setGeometry(32, 520, 725, 80);
    m_infoFont = CreateUiFont(c.m_fontInfo.size, c.m_fontInfo.weight, Q(c.m_fontInfo.name));
    m_editStatus->setFont(m_infoFont);

    WatchDeviceChanges();
    if (!m_context.LoadDeviceAndSite())
        ShowStatus(c.GetLangText("ProgramInfo", "Info_CreateLogFileError"), true);

    setFixedSize(800, 600);
    if (QScreen* s = screen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::ShowStatus(const std::string& text, bool popup) {
    if (!m_ui.Run([&] { m_editStatus->setPlainText(Q(text)); }))
        return;
    if (popup)
        PopupBox(m_context.MakePopupInfo(1, text));
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::EnableJobButtons(bool enable) {
    m_ui.Run([&] {
        if (enable) {
            m_btnProgram->setEnabled(true);
            m_btnUpdate->setEnabled(true);
            for (CGdipButton* b : {m_btnProgram, m_btnUpdate, m_btnExit})
                b->SetLookState(0, 0);
        } else {
            for (CGdipButton* b : {m_btnProgram, m_btnUpdate}) {
                b->setEnabled(false);
                b->SetLookState(1, 2);
            }
        }
    });
}

int CTORVAN_FIRMWARE_UPDATE_TOOLDlg::PopupBox(const PopupBoxInfo& info) {
    // No caller has a use for any other kind of box; such a request is answered as cancelled.
    if (!::PopupBox::IsKnownType(info.nType))
        return 2;
    int result = 2;
    m_ui.Run([&] {
        ::PopupBox box(this);
        box.SetPopupInfo(info);
        result = box.DoModal();
    });
    return result;
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetProgressRange(int lower, int upper) {
    m_ui.Run([&] { m_progress->SetRange(lower, upper); });
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetProgressPos(int pos) {
    m_ui.Run([&] { m_progress->SetPos(pos); });
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::StartProgressTimer(int intervalMs) {
    m_ui.Run([&] { m_timer.start(intervalMs); });
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnProgramButton() {
    m_context.RequestProgramming();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnUpdateButton() {
    m_context.RequestUpdate();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnExitCommand() {
    if (PopupBox(m_context.MakePopupInfo(2, m_context.GetLangText("GUI", "tip_ConfirmExit"))) != 1)
        return;
    StopJob();
    m_timer.stop();
    done(2);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnTimer() {
    int lower = 0;
    int upper = 0;
    m_progress->GetRange(lower, upper);
    m_progress->SetPos(CJobProgress::BarPosition(m_context.m_nProgressCount.load(), lower, upper));
    if (m_context.m_bJobRunning.load() == 0) {
        EnableJobButtons(true);
        m_progress->SetPos(0);
        m_timer.stop();
    }
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnDeviceChange() {
    m_context.FindOrInstall();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::StopJob() {
    // The worker may be waiting for this thread, which will not serve it any more: its calls are released
    // first, so the wait for it needs no event loop.
    m_ui.Close();
    m_context.StopJob();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::reject() {
    OnExitCommand();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnExitCommand();
}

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
