#include "ui/window_drag.h"

#include <QMouseEvent>
#include <QWidget>

void CWindowDrag::Press(const QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_bCaptured = true;
    m_rcDragWindow = m_pWindow->frameGeometry();
    m_ptDragLast = event->globalPosition().toPoint();
}

void CWindowDrag::Move(const QMouseEvent* event) {
    if (!m_bCaptured || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pt = event->globalPosition().toPoint();
    m_rcDragWindow.translate(pt - m_ptDragLast);
    m_pWindow->move(m_rcDragWindow.topLeft());
    m_pWindow->raise();
    m_ptDragLast = pt;
}

void CWindowDrag::Release(const QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_bCaptured = false;
}
