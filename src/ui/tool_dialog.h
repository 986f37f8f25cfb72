#pragma once

#include "platform/device_monitor.h"
#include "programming/programming_context.h"
#include "settings/tool_window.h"
#include "ui/ui_call.h"
#include "ui/window_drag.h"
#include "update/update_context.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QLabel;
class CStatusBox;
class QSocketNotifier;
class CGdipButton;
class StyleProgress;

// The main window and the context of the whole system: it derives from every layer of the context (one
// shared settings layer) and carries the workers' calls over to its own thread.
class CTORVAN_FIRMWARE_UPDATE_TOOLDlg : public QDialog,
                                        public IToolWindow,
                                        public CProgrammingContext,
                                        public CUpdateContext {
public:
    explicit CTORVAN_FIRMWARE_UPDATE_TOOLDlg(QWidget* parent = nullptr);
    ~CTORVAN_FIRMWARE_UPDATE_TOOLDlg() override;

    // Start-up of the window, run once before it is shown.
    void OnInitDialog();

    // IToolWindow, callable from any thread.
    void ShowStatus(const std::string& text, bool popup) override;
    void EnableJobButtons(bool enable) override;
    int PopupBox(const __TagPopupBoxInfo& info) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int pos) override;
    void StartProgressTimer(int intervalMs) override;

    // Handlers.
    void OnProgramButton();
    void OnUpdateButton();
    void OnExitCommand();
    void OnTimer();
    void OnDeviceChange();

    // Asks a running job to stop, waits for it and lets no later call of it reach the window. The exit does
    // this; a class derived from the window must also do it in its own destructor, before its part is gone.
    void StopJob();

    CGdipButton* m_btnProgram;
    CGdipButton* m_btnUpdate;
    CGdipButton* m_btnExit;
    StyleProgress* m_progress;
    CStatusBox* m_editStatus;
    QLabel* m_staticTitle;
    QTimer m_timer;

    QIcon m_hIcon;
    QColor m_crText{200, 200, 200};
    QFont m_titleFont;
    QFont m_infoFont;
    QImage m_bmpBackground;
    CWindowDrag m_drag{this};

protected:
    // What the window asks of the system; tests replace them to run the window on its own.
    virtual std::string ProgramFolder();
    virtual std::string SystemLanguage();
    virtual int DiscoverDevice();
    virtual int InstallDriver();
    virtual bool CreateCommLog();
    // Device changes announced by the system; false when there is no such announcement.
    virtual bool WatchDeviceChanges();
    // Run on the worker thread.
    virtual void RunProgrammingJob();
    virtual void RunUpdateJob();

    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FindOrInstall();
    void StartWorker(std::function<void()> job);
    void WaitForWorker();
    void SetTitle(const QString& title);

    CUiCall m_ui{this};
    std::unique_ptr<platform::DeviceMonitor> m_pMonitor;
    QSocketNotifier* m_pMonitorNotifier = nullptr;
    std::thread m_worker;
    std::mutex m_workerMutex;
    std::condition_variable m_workerEnded;
    bool m_bWorkerDone = true;
};
