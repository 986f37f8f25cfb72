#include "ui/ui_font.h"

#include <QFontDatabase>

#include <cstdlib>

QFont CreateUiFont(int height, int weight, const QString& face) {
    QFont font;
    if (QFontDatabase::hasFamily(face))
        font.setFamily(face);
    font.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);
    // Windows reads a negative height as the character height; both come out as a pixel size here.
    if (height != 0)
        font.setPixelSize(std::abs(height));
    if (weight > 0)
        font.setWeight(static_cast<QFont::Weight>(weight > 1000 ? 1000 : weight));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}
