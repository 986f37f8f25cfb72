#include "ui/tool_dialog.h"

#include "settings/app_paths.h"
#include "settings/language.h"
#include "ui/gdip_button.h"
#include "ui/png_resource.h"
#include "ui/popup_box.h"
#include "ui/status_box.h"
#include "ui/style_progress.h"
#include "ui/ui_font.h"
#include "ui/window_class.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <chrono>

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
    m_hIcon = LoadAppIcon();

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

    AttachWindow(this);
}

CTORVAN_FIRMWARE_UPDATE_TOOLDlg::~CTORVAN_FIRMWARE_UPDATE_TOOLDlg() {
    StopJob();
    AttachWindow(nullptr);
}

std::string CTORVAN_FIRMWARE_UPDATE_TOOLDlg::ProgramFolder() {
    return GetProgramFolder();
}

std::string CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SystemLanguage() {
    return GetSystemLanguageCode();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::SetTitle(const QString& title) {
    setWindowTitle(title);
    m_staticTitle->setToolTip(title);
    const QFontMetrics metrics(m_titleFont);
    m_staticTitle->setText(metrics.elidedText(title, Qt::ElideRight, 730));
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnInitDialog() {
    setWindowIcon(m_hIcon);

    m_strLanguage = SystemLanguage();
    if (m_strLanguage.empty())
        m_strLanguage = "en";
    m_toolVersion = {};
    m_firmwareVersion = {};
    m_bDeviceSeen = 0;
    m_progress->SetPos(0);

    m_strAppFolder = ProgramFolder();
    m_editStatus->setEnabled(false);
    m_editStatus->SetTextColour(m_crText);
    LoadVersionInfo();

    m_crText = QColor(200, 200, 200);
    LoadFontConfig();

    m_titleFont = CreateUiFont(m_fontTitle.size, m_fontTitle.weight, Q(m_fontTitle.name));
    m_staticTitle->setFont(m_titleFont);
    m_staticTitle->setAlignment(Qt::AlignCenter);
    QPalette pal = m_staticTitle->palette();
    pal.setColor(QPalette::WindowText, m_crText);
    m_staticTitle->setPalette(pal);
    SetTitle(Q(GetLangText("GUI", "app_FirmwareUpdateTool") + "(" + m_strToolVersion + ")"));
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
        b.button->SetCaption(Q(GetLangText("GUI", b.key)));
        b.button->SetCaptionFont(Q(m_fontButton.name), m_fontButton.size, m_fontButton.weight);
        b.button->SetCaptionColor(m_crText);
        b.button->LoadStdImage(b.normal);
        b.button->LoadAltImage(b.alternate);
        b.button->setGeometry(b.rect);
    }

    m_progress->setGeometry(32, 460, 770, 40);
    m_editStatus->setGeometry(32, 520, 725, 80);
    m_infoFont = CreateUiFont(m_fontInfo.size, m_fontInfo.weight, Q(m_fontInfo.name));
    m_editStatus->setFont(m_infoFont);

    FindOrInstall();
    WatchDeviceChanges();
    LoadSiteConfig();
    if (!CreateCommLog())
        ShowStatus(GetLangText("ProgramInfo", "Info_CreateLogFileError"), true);

    setFixedSize(800, 600);
    if (QScreen* s = screen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::FindOrInstall() {
    DiscoverDevice();
    if (GetComPort().empty() || m_bDeviceSeen == 0)
        InstallDriver();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::ShowStatus(const std::string& text, bool popup) {
    if (!m_ui.Run([&] { m_editStatus->setPlainText(Q(text)); }))
        return;
    if (popup)
        PopupBox(MakePopupInfo(1, text));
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

int CTORVAN_FIRMWARE_UPDATE_TOOLDlg::PopupBox(const __TagPopupBoxInfo& info) {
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
    m_ui.Post([this, intervalMs] { m_timer.start(intervalMs); });
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnProgramButton() {
    // The last job gives the buttons back before its worker has ended; that worker still clears the job flag
    // and reads its results, so it must be gone before this job sets them.
    WaitForWorker();
    EnableJobButtons(false);
    FindOrInstall();
    ShowStatus(GetLangText("ProgramInfo", "Info_FindDevice"), false);
    if (DiscoverDevice() == 1) {
        m_bJobRunning = 1;
        m_timer.start(1000);
        StartWorker([this] { RunProgrammingJob(); });
        return;
    }
    ShowStatus(GetLangText("ProgramInfo", "Info_NoDevice"), true);
    EnableJobButtons(true);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnUpdateButton() {
    WaitForWorker();
    m_bToolIsNewest = 0;
    m_nToolFailure = 0;
    m_bFirmwareIsNewest = 0;
    m_nFirmwareFailure = 0;
    LoadVersionInfo();
    EnableJobButtons(false);
    StartWorker([this] { RunUpdateJob(); });
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnExitCommand() {
    if (PopupBox(MakePopupInfo(2, GetLangText("GUI", "tip_ConfirmExit"))) != 1)
        return;
    StopJob();
    m_timer.stop();
    done(2);
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnTimer() {
    int lower = 0;
    int upper = 0;
    m_progress->GetRange(lower, upper);
    const auto hundreds =
        static_cast<std::int64_t>(static_cast<std::uint32_t>(m_nProgressCount.load()) / 100U);
    int pos = static_cast<int>(hundreds);
    if (hundreds <= lower)
        pos = lower;
    else if (hundreds >= upper)
        pos = upper;
    m_progress->SetPos(pos);
    if (m_bJobRunning.load() == 0) {
        EnableJobButtons(true);
        m_progress->SetPos(0);
        m_timer.stop();
    }
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::OnDeviceChange() {
    FindOrInstall();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::StartWorker(std::function<void()> job) {
    WaitForWorker();
    {
        std::lock_guard lock(m_workerMutex);
        m_bWorkerDone = false;
    }
    ClearStop();
    m_worker = std::thread([this, job = std::move(job)] {
        job();
        std::lock_guard lock(m_workerMutex);
        m_bWorkerDone = true;
        m_workerEnded.notify_all();
    });
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::WaitForWorker() {
    if (!m_worker.joinable())
        return;
    // The worker may be waiting for this thread; keep serving its calls until it has ended.
    for (;;) {
        {
            std::unique_lock lock(m_workerMutex);
            if (m_workerEnded.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_bWorkerDone; }))
                break;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    m_worker.join();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::StopJob() {
    if (!m_worker.joinable())
        return;
    RequestStop();
    m_ui.Close();
    WaitForWorker();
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
        m_hIcon.paint(&p, rect());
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
