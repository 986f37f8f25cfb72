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
    setFocusPolicy(Qt::NoFocus);
    setTextInteractionFlags(Qt::NoTextInteraction);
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
