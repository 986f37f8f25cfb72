#pragma once

#include <QLabel>
#include <QString>

// The window's status box: lines of text on black, wrapped at word boundaries and shown from the top. Its
// text can be selected and copied, with the mouse or from the keyboard (Tab reaches it, Ctrl+A, Ctrl+C), so
// a cause can be passed on as it stands; it is never scrolled or edited, so a selectable label serves and a
// screen reader reads it as the text it is.
class CStatusBox : public QLabel {
public:
    explicit CStatusBox(QWidget* parent = nullptr);

    // The whole text is replaced, never appended to; it is shown as it stands, never as markup.
    void setPlainText(const QString& text);
    QString toPlainText() const { return text(); }
    // Light text on black in every state.
    void SetTextColour(const QColor& colour);
};
