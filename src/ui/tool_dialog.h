#pragma once

#include "platform/device_monitor.h"
#include "ui/window_drag.h"
#include "ui/window_geometry.h"
#include "window/main_window.h"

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

// The main window: the Qt front-end of the system context it owns (see window::CMainWindow). It draws what
// the context reports and turns buttons, keys and device changes into the context's requests.
class CTORVAN_FIRMWARE_UPDATE_TOOLDlg final : public QDialog, public window::CMainWindow {
public:
    explicit CTORVAN_FIRMWARE_UPDATE_TOOLDlg(QWidget* parent = nullptr);
    ~CTORVAN_FIRMWARE_UPDATE_TOOLDlg() override;

    // Start-up of the window, run once before it is shown.
    void OnInitDialog();

    void OnExitCommand();

    CGdipButton* m_btnProgram;
    CGdipButton* m_btnUpdate;
    CGdipButton* m_btnExit;
    StyleProgress* m_progress;
    CStatusBox* m_editStatus;
    QLabel* m_staticTitle;
    QTimer m_timer;

    QIcon m_icon;
    QColor m_crText = ToQColor(window::colour::kText);
    QFont m_titleFont;
    QFont m_infoFont;
    QImage m_bmpBackground;
    CWindowDrag m_drag{this};

protected:
    void SetStatusText(const std::string& text) override;
    void SetJobButton(int id, bool enable, int state, int altState) override;
    int RunPopupBox(const PopupBoxInfo& info) override;
    void SetBarRange(int lower, int upper) override;
    void GetBarRange(int& lower, int& upper) const override;
    void SetBarPos(int pos) override;
    void StartTimer(int intervalMs) override;
    void StopTimer() override;
    int FocusedControl() const override;
    void FocusControl(int id) override;

    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The control of id::k... (one of those window/control_names.h or the focus order names).
    QWidget* Control(int id) const;
    void SetTitle(const QString& title);
    // Device changes announced by the system; false when there is no such announcement.
    bool WatchDeviceChanges();

    std::unique_ptr<platform::DeviceMonitor> m_pMonitor;
    QSocketNotifier* m_pMonitorNotifier = nullptr;
};
