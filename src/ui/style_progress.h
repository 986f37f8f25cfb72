#pragma once

#include "ui/window_geometry.h"

#include <QPixmap>
#include <QWidget>

// The glossy progress bar: a trough over the area inside its one-pixel frame, and the bar over that area
// reduced by one pixel on every side, as wide as the position's share of the range.
class StyleProgress : public QWidget {
public:
    explicit StyleProgress(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const {
        lower = m_nLower;
        upper = m_nUpper;
    }
    void SetStep(int step) { m_nStep = step; }
    int GetStep() const { return m_nStep; }
    // Clamps into the range, recomputes the fill and redraws.
    void SetPos(int pos);
    int GetPos() const { return m_nPos; }

    // The rectangle the bar may fill, and the width filled now.
    QRect BarRect() const;
    int BarWidth() const { return m_nBarWidth; }

    QColor m_crTrough = ToQColor(window::colour::kTrough);
    QColor m_crBar = ToQColor(window::colour::kBar);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect ClientRect() const { return rect().adjusted(1, 1, -1, -1); }
    void PrepareLayers();
    void RecomputeWidth();

    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 50;
    int m_nStep = 5;
    int m_nBarWidth = 0;
    bool m_bPrepared = false;
    QPixmap m_trough;
    QPixmap m_bar;
};
