/*
 * Draws a progress bar from two glossy pictures rendered in advance, showing as much of the bar
 * picture as m_nBarWidth allows. SetRange and SetPos recompute that width and request a repaint. A
 * resize marks the pictures stale, and the next SetPos or paint renders them again.
 */
#include "ui/style_progress.h"

#include "ui/style_progress_accessible.h"

#include <QAccessible>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {

// A translucent white shine over the upper half and a translucent shade over the lower edge.
void PaintGloss(QPainter& p, const QRectF& r) {
    // For a height of 20 the shine fades from alpha 150 to 30 over rows 0 to 10, and the shade
    // grows from 0 to 60 over rows 10 to 20.
    QLinearGradient shine(r.topLeft(), QPointF(r.left(), r.center().y()));
    shine.setColorAt(0, QColor(255, 255, 255, 150));
    shine.setColorAt(1, QColor(255, 255, 255, 30));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() / 2), shine);
    QLinearGradient shade(QPointF(r.left(), r.center().y()), r.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 60));
    p.fillRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2), shade);
}

QPixmap Layer(const QSize& size, const QColor& colour) {
    // A pixmap of size zero is null and cannot be painted on, hence at least 1 x 1.
    QPixmap pixmap(size.expandedTo(QSize(1, 1)));
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    PaintGloss(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

} // namespace

StyleProgress::StyleProgress(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    static const bool installed = [] {
        QAccessible::installFactory(StyleProgressAccessible);
        return true;
    }();
    (void)installed;
}

QRect StyleProgress::BarRect() const {
    // One pixel further in than ClientRect: a 200 x 20 widget leaves a bar area of 196 x 16 at (2,
    // 2).
    return ClientRect().adjusted(1, 1, -1, -1);
}

void StyleProgress::SetRange(int lower, int upper) {
    m_nLower = lower;
    m_nUpper = upper;
    RecomputeWidth();
    update();
}

void StyleProgress::SetPos(int pos) {
    const int previous = m_nPos;
    // std::clamp needs its bounds in order, so a reversed range such as 100 to 0 is sorted first.
    m_nPos = std::clamp(pos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
    PrepareLayers();
    RecomputeWidth();
    update();
    if (m_nPos != previous && QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, m_nPos);
        QAccessible::updateAccessibility(&changed);
    }
}

void StyleProgress::RecomputeWidth() {
    const int span = m_nUpper - m_nLower;
    if (span == 0) {
        // An empty range has no share to show.
        m_nBarWidth = 0;
        return;
    }
    const float share = static_cast<float>(static_cast<double>(m_nPos) / span);
    // Fractions are cut off: a share of 0.33 of 196 pixels gives 64. The inner max keeps the upper
    // bound from going negative in a widget narrower than four pixels.
    m_nBarWidth = std::clamp(static_cast<int>(share * BarRect().width()), 0, std::max(0, BarRect().width()));
}

void StyleProgress::PrepareLayers() {
    if (m_bPrepared)
        return;
    // The colours are baked in here, so a later change to them shows after the next resize.
    m_trough = Layer(ClientRect().size(), m_crTrough);
    m_bar = Layer(BarRect().size(), m_crBar);
    m_bPrepared = true;
}

void StyleProgress::resizeEvent(QResizeEvent* event) {
    m_bPrepared = false;
    RecomputeWidth();
    QWidget::resizeEvent(event);
}

void StyleProgress::paintEvent(QPaintEvent*) {
    PrepareLayers();
    // Drawn off-screen first so the bar never flickers.
    QPixmap buffer(size());
    buffer.fill(Qt::transparent);
    {
        // This painter ends with its block, before the buffer is drawn to the widget.
        QPainter b(&buffer);
        b.setRenderHint(QPainter::Antialiasing);
        b.drawPixmap(ClientRect().topLeft(), m_trough);
        if (m_nBarWidth > 0) {
            const QRect bar = BarRect();
            // The bar picture is cropped, not scaled, to the filled width.
            b.drawPixmap(bar.topLeft(), m_bar, QRect(0, 0, m_nBarWidth, bar.height()));
        }
    }
    QPainter p(this);
    p.drawPixmap(0, 0, buffer);
}
