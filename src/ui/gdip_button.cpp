#include "ui/gdip_button.h"

#include "ui/png_resource.h"
#include "ui/ui_font.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QImage Unpremultiplied(const QImage& source) {
    return source.convertToFormat(QImage::Format_ARGB32);
}

int Clamp255(double v) {
    return std::clamp(static_cast<int>(std::lround(v * 255.0)), 0, 255);
}

} // namespace

QImage ShiftedPicture(const QImage& source) {
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(QPoint(1, 1), source);
    return out;
}

QImage BrightenedPicture(const QImage& source) {
    QImage img = Unpremultiplied(source);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            auto lift = [](int v) { return Clamp255(v / 255.0 * 1.05 + 0.05); };
            line[x] = qRgba(lift(qRed(c)), lift(qGreen(c)), lift(qBlue(c)), qAlpha(c));
        }
    }
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage GreyPicture(const QImage& source) {
    QImage img = Unpremultiplied(source);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            const int g = std::clamp(
                static_cast<int>(std::lround(0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c))), 0, 255);
            line[x] = qRgba(g, g, g, qAlpha(c));
        }
    }
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

CGdipButton::CGdipButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

void CGdipButton::SetCaption(const QString& caption) {
    setText(caption);
    update();
}

void CGdipButton::SetCaptionFont(const QString& face, int height, int weight) {
    setFont(CreateUiFont(height, weight, face));
}

bool CGdipButton::LoadStdImage(int pngId) {
    m_bBuilt = false;
    return LoadPngResource(pngId, m_imgStd) == 1 && !m_imgStd.isNull();
}

bool CGdipButton::LoadAltImage(int pngId, bool hasAlternate) {
    m_bBuilt = false;
    m_bHasAlternate = hasAlternate;
    return LoadPngResource(pngId, m_imgAlt) == 1 && !m_imgAlt.isNull();
}

void CGdipButton::SetLookState(int disabled, int alternate) {
    m_nDisabled = disabled;
    m_nAlternate = alternate;
    update();
}

void CGdipButton::BuildStatePictures() {
    if (m_bBuilt)
        return;
    auto at = [this](Picture p) -> QImage& { return m_states[static_cast<int>(p)]; };
    at(Picture::Normal) = m_imgStd;
    at(Picture::Pressed) = ShiftedPicture(m_imgStd);
    at(Picture::Hot) = BrightenedPicture(m_imgStd);
    at(Picture::Disabled) = GreyPicture(m_imgStd);
    const QImage& alt = m_bHasAlternate && !m_imgAlt.isNull() ? m_imgAlt : m_imgStd;
    at(Picture::Alternate) = alt;
    at(Picture::AlternatePressed) = ShiftedPicture(alt);
    at(Picture::AlternateHot) = BrightenedPicture(alt);
    m_bBuilt = true;
}

const QImage& CGdipButton::StatePicture(Picture picture) {
    BuildStatePictures();
    return m_states[static_cast<int>(picture)];
}

CGdipButton::Picture CGdipButton::CurrentPicture() const {
    if (m_nDisabled)
        return Picture::Disabled;
    if (m_nAlternate)
        return isDown() ? Picture::AlternatePressed : m_bHot ? Picture::AlternateHot : Picture::Alternate;
    return isDown() ? Picture::Pressed : m_bHot ? Picture::Hot : Picture::Normal;
}

QColor CGdipButton::CurrentCaptionColor() const {
    return m_nDisabled ? QColor(128, 128, 128) : m_crCaption;
}

void CGdipButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QImage& picture = StatePicture(CurrentPicture());
    if (!picture.isNull())
        p.drawImage(QPoint(0, 0), picture);
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(CurrentCaptionColor());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
}

void CGdipButton::enterEvent(QEnterEvent* event) {
    m_bHot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CGdipButton::leaveEvent(QEvent* event) {
    m_bHot = false;
    update();
    QAbstractButton::leaveEvent(event);
}
