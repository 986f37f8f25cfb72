#pragma once

#include <QLabel>
#include <QString>

// The window's status box: lines of text on black, wrapped at word boundaries and shown from the top. It is
// never focused, scrolled or edited, so a label serves; a text editor would cost the window's start the
// whole editing machinery it never uses.
class CStatusBox : public QLabel {
public:
    explicit CStatusBox(QWidget* parent = nullptr);

    // The whole text is replaced, never appended to; it is shown as it stands, never as markup.
    void setPlainText(const QString& text);
    QString toPlainText() const { return text(); }
    // Light text on black in every state, the disabled one included.
    void SetTextColour(const QColor& colour);
};
