#pragma once

#include "app/system_context.h"
#include "platform/device_monitor.h"
#include "settings/tool_window.h"
#include "ui/ui_call.h"
#include "ui/window_drag.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QTimer>

#include <memory>

class QLabel;
class CStatusBox;
class QSocketNotifier;
class CGdipButton;
class StyleProgress;

// The main window: the window front-end of the system context it owns. It shows what the context reports
// (IToolWindow, carried over to its own thread) and turns buttons, keys and device changes into the context's
// requests.
class CTORVAN_FIRMWARE_UPDATE_TOOLDlg final : public QDialog, public IToolWindow {
public:
    explicit CTORVAN_FIRMWARE_UPDATE_TOOLDlg(QWidget* parent = nullptr);
    ~CTORVAN_FIRMWARE_UPDATE_TOOLDlg() override;

    // Start-up of the window, run once before it is shown.
    void OnInitDialog();

    // IToolWindow, callable from any thread.
    void ShowStatus(const std::string& text, bool popup) override;
    void EnableJobButtons(bool enable) override;
    int PopupBox(const PopupBoxInfo& info) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int pos) override;
    void StartProgressTimer(int intervalMs) override;

    // Handlers.
    void OnProgramButton();
    void OnUpdateButton();
    void OnExitCommand();
    void OnTimer();
    void OnDeviceChange();

    // Lets no later call of a running job reach the window, asks the job to stop and waits for it.
    void StopJob();

    CSystemContext m_context;

    CGdipButton* m_btnProgram;
    CGdipButton* m_btnUpdate;
    CGdipButton* m_btnExit;
    StyleProgress* m_progress;
    CStatusBox* m_editStatus;
    QLabel* m_staticTitle;
    QTimer m_timer;

    QIcon m_icon;
    QColor m_crText{200, 200, 200};
    QFont m_titleFont;
    QFont m_infoFont;
    QImage m_bmpBackground;
    CWindowDrag m_drag{this};

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetTitle(const QString& title);
    // Device changes announced by the system; false when there is no such announcement.
    bool WatchDeviceChanges();

    CUiCall m_ui{this};
    std::unique_ptr<platform::DeviceMonitor> m_pMonitor;
    QSocketNotifier* m_pMonitorNotifier = nullptr;
};
