#pragma once

#include "settings/tool_window.h"
#include "ui/window_drag.h"
#include "ui/window_geometry.h"

#include <QDialog>
#include <QImage>

class QLabel;
class CGdipButton;

// The tool's own message box: a title line, a centred message and OK (and Cancel) picture buttons on a
// picture background. Returns 1 for OK; 2 for Cancel, Escape or a close request.
class PopupBox : public QDialog {
public:
    explicit PopupBox(QWidget* owner);

    void SetPopupInfo(const PopupBoxInfo& info);
    int DoModal();
    // Lays the box out as DoModal would show it, without running it.
    void Prepare();

    PopupBoxInfo m_info;
    QColor m_crTitleText = ToQColor(window::colour::kText);
    QColor m_crButtonText = ToQColor(window::colour::kPopupButtonText);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CWindowDrag m_drag{this};
    QImage m_bmpBackground;
    QLabel* m_pTitle;
    QLabel* m_pMessage;
    CGdipButton* m_pOK;
    CGdipButton* m_pCancel;
    bool m_bPrepared = false;
};
