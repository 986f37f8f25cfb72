#pragma once

#include "window/window_layout.h"

#include <QColor>
#include <QRect>

// The shared layout's rectangles and colours in Qt's types.
inline QRect ToQRect(const window::Rect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

inline QColor ToQColor(window::Rgb c) {
    return QColor(c.r, c.g, c.b);
}
