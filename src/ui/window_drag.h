#pragma once

#include <QPoint>
#include <QRect>

#include <functional>

class QWidget;
class QWindow;
class QMouseEvent;

// Moves a caption-less window by dragging its own area with the left button. Presses on child controls
// never reach the window, so they never start a drag.
//
// The window system moves the window where it can (a Wayland compositor ignores a window that places
// itself); only where it refuses does the window follow the mouse itself.
class CWindowDrag {
public:
    // Asks the window system to move `window` with the pointer; false when it will not.
    using SystemMove = std::function<bool(QWindow* window)>;

    explicit CWindowDrag(QWidget* window) : m_pWindow(window) {}

    void Press(const QMouseEvent* event);
    void Move(const QMouseEvent* event);
    void Release(const QMouseEvent* event);

    static bool StartSystemMove(QWindow* window);

    // Replaceable so tests can play a window system that accepts or refuses.
    SystemMove m_systemMove = &CWindowDrag::StartSystemMove;
    QRect m_rcDragWindow;
    QPoint m_ptDragLast;

private:
    QWidget* m_pWindow;
    bool m_bCaptured = false;
};
