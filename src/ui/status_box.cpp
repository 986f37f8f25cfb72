#include "ui/status_box.h"

#include "ui/window_geometry.h"

#include <QPalette>

CStatusBox::CStatusBox(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The margin an edit box keeps around its text.
    setMargin(4);
    setAutoFillBackground(true);
    // Selected with the mouse; Ctrl+A and Ctrl+C work whenever it has the focus. Without keyboard selection
    // it draws no text cursor, which would show in it whenever it has the focus.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // After the flags, which would leave the focus to a click: Tab reaches it too.
    setFocusPolicy(Qt::StrongFocus);
}

void CStatusBox::setPlainText(const QString& text) {
    setText(text);
}

void CStatusBox::SetTextColour(const QColor& colour) {
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Window, ToQColor(window::colour::kStatusGround));
        colours.setColor(group, QPalette::WindowText, colour);
    }
    setPalette(colours);
}
