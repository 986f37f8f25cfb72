#pragma once

#include <QPoint>
#include <QRect>

class QWidget;
class QMouseEvent;

// Moves a caption-less window by dragging its own area with the left button. Presses on child controls
// never reach the window, so they never start a drag.
class CWindowDrag {
public:
    explicit CWindowDrag(QWidget* window) : m_pWindow(window) {}

    void Press(const QMouseEvent* event);
    void Move(const QMouseEvent* event);
    void Release(const QMouseEvent* event);

    QRect m_rcDragWindow;
    QPoint m_ptDragLast;

private:
    QWidget* m_pWindow;
    bool m_bCaptured = false;
};
