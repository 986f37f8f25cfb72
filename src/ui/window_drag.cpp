/*
 * Drags a window in one of two ways: a press first offers the move to the window system, and after
 * a refusal it records frame and pointer so that later moves can shift the window until the button
 * is released.
 */
#include "ui/window_drag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool CWindowDrag::StartSystemMove(QWindow* window) {
    return window && window->startSystemMove();
}

void CWindowDrag::Press(const QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Asked at the press, while the system still knows the press that starts the move.
    if (m_systemMove && m_systemMove(m_pWindow->windowHandle())) {
        m_bCaptured = false;
        return;
    }
    m_bCaptured = true;
    m_rcDragWindow = m_pWindow->frameGeometry();
    m_ptDragLast = event->globalPosition().toPoint();
}

void CWindowDrag::Move(const QMouseEvent* event) {
    if (!m_bCaptured || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pt = event->globalPosition().toPoint();
    // The stored frame accumulates the pointer's steps instead of asking the window where it is:
    // from (10,10) to (13,15) shifts it by (3,5).
    m_rcDragWindow.translate(pt - m_ptDragLast);
    m_pWindow->move(m_rcDragWindow.topLeft());
    m_pWindow->raise();
    m_ptDragLast = pt;
}

void CWindowDrag::Release(const QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_bCaptured = false;
}
