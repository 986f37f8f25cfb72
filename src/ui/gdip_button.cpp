/*
 * Draws a button from a standard and an optional alternate picture, deriving the pressed, hot and
 * grey looks from them. SetLookState, the mouse events and the base class's down state decide
 * which look applies; paintEvent asks CurrentPicture for it and StatePicture builds it on first
 * use. Loading a new source picture forgets the built ones, so they are made again when next
 * painted.
 */
#include "ui/gdip_button.h"

#include "ui/png_resource.h"
#include "ui/ui_font.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Maps a value of 0 to 1 onto 0 to 255, rounding to nearest; results outside the range are
// clamped.
int Clamp255(double v) {
    return std::clamp(static_cast<int>(std::lround(v * 255.0)), 0, 255);
}

// Applies `recolour` to every pixel's straight (not premultiplied) colour; alpha is kept.
template <typename Recolour> QImage Recoloured(const QImage& source, Recolour recolour) {
    // Premultiplied channels are already scaled by alpha, so recolouring them directly would give
    // wrong colours at translucent edges. The source keeps its pixels: writing through scanLine
    // detaches img from any data they share.
    QImage img = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = recolour(line[x]);
    }
    img.convertTo(QImage::Format_ARGB32_Premultiplied);
    return img;
}

} // namespace

QImage ShiftedPicture(const QImage& source) {
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. The shift leaves the top row and left column uncovered,
    // so they must be cleared; the source's last row and column fall off.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(QPoint(1, 1), source);
    return out;
}

QImage BrightenedPicture(const QImage& source) {
    // A channel's new value depends on its old one alone: one table instead of arithmetic per pixel.
    static const std::array<uchar, 256> lift = [] {
        std::array<uchar, 256> t{};
        // Amounts to v * 1.05 + 12.75: 0 becomes 13, 200 becomes 223, and from 231 upwards the
        // result is 255.
        for (int v = 0; v < 256; ++v)
            t[v] = static_cast<uchar>(Clamp255(v / 255.0 * 1.05 + 0.05));
        return t;
    }();
    return Recoloured(
        source, [](QRgb c) { return qRgba(lift[qRed(c)], lift[qGreen(c)], lift[qBlue(c)], qAlpha(c)); });
}

QImage GreyPicture(const QImage& source) {
    // The channels' weighted terms, each the same product the formula forms, looked up instead of multiplied.
    struct Weights {
        std::array<double, 256> red, green, blue;
    };
    static const Weights w = [] {
        Weights t{};
        for (int v = 0; v < 256; ++v) {
            // The three weights add up to 1, so white stays 255 and black 0; pure green gives 150.
            t.red[v] = 0.3 * v;
            t.green[v] = 0.59 * v;
            t.blue[v] = 0.11 * v;
        }
        return t;
    }();
    return Recoloured(source, [](QRgb c) {
        const int g = std::clamp(
            static_cast<int>(std::lround(w.red[qRed(c)] + w.green[qGreen(c)] + w.blue[qBlue(c)])), 0, 255);
        return qRgba(g, g, g, qAlpha(c));
    });
}

CGdipButton::CGdipButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    // Tab reaches it and a click gives it the focus, as a system button.
    setFocusPolicy(Qt::StrongFocus);
}

void CGdipButton::SetCaption(const QString& caption) {
    setText(caption);
    update();
}

void CGdipButton::SetCaptionFont(const QString& face, int height, int weight) {
    setFont(CreateUiFont(height, weight, face));
}

bool CGdipButton::LoadStdImage(window::PictureId pngId) {
    m_built = 0;
    // Both tests are needed: the loader also returns 1 for a file it could open but not decode,
    // which leaves a null image.
    return LoadPngResource(pngId, m_imgStd) == 1 && !m_imgStd.isNull();
}

bool CGdipButton::LoadAltImage(window::PictureId pngId, bool hasAlternate) {
    m_built = 0;
    // With false, the alternate states are built from the standard picture even if an alternate
    // one is loaded.
    m_bHasAlternate = hasAlternate;
    return LoadPngResource(pngId, m_imgAlt) == 1 && !m_imgAlt.isNull();
}

// Changes the look alone; whether the button takes clicks is the widget's enabled state, which
// stays as it is.
void CGdipButton::SetLookState(int disabled, int alternate) {
    m_nDisabled = disabled;
    m_nAlternate = alternate;
    update();
}

void CGdipButton::BuildStatePicture(Picture picture) {
    // The enumerator's value serves as both bit number and index into m_states, so a further state
    // needs a larger array.
    const unsigned bit = 1u << static_cast<int>(picture);
    if (m_built & bit)
        return;
    const QImage& alt = m_bHasAlternate && !m_imgAlt.isNull() ? m_imgAlt : m_imgStd;
    QImage& out = m_states[static_cast<int>(picture)];
    switch (picture) {
    case Picture::Normal:
        out = m_imgStd;
        break;
    case Picture::Pressed:
        out = ShiftedPicture(m_imgStd);
        break;
    case Picture::Hot:
        out = BrightenedPicture(m_imgStd);
        break;
    case Picture::Disabled:
        out = GreyPicture(m_imgStd);
        break;
    case Picture::Alternate:
        out = alt;
        break;
    case Picture::AlternatePressed:
        out = ShiftedPicture(alt);
        break;
    case Picture::AlternateHot:
        out = BrightenedPicture(alt);
        break;
    }
    // Set even when the source was null: the state then holds a null picture, which paintEvent
    // skips, until a load clears the bits.
    m_built |= bit;
}

// The reference is to the member itself, so its content changes when the state is rebuilt after a
// load.
const QImage& CGdipButton::StatePicture(Picture picture) {
    BuildStatePicture(picture);
    return m_states[static_cast<int>(picture)];
}

// Disabled outranks everything, then alternate selects the set of pictures. Pressed is tested
// before hot because a button held down by the mouse is normally hovered too.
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
    // The caption is centred in the whole widget in each state, so it does not move with the
    // pressed picture.
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(CurrentCaptionColor());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    if (hasFocus()) {
        // The system's focus mark: a dotted line inside the edge, in the caption's colour, which the picture
        // was chosen to show.
        p.setPen(QPen(CurrentCaptionColor(), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws the right and bottom lines one pixel beyond the rectangle's size,
        // hence the extra -1. At an inset of 3, a button 100 wide would get its lines at x = 3 and
        // x = 96, three pixels free on both sides.
        p.drawRect(rect().adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1));
    }
}

void CGdipButton::keyPressEvent(QKeyEvent* event) {
    // Return presses the focused button, as on Windows; Space is the base class's.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        // The keypad's Enter carries KeypadModifier, which the test ignores; other modifiers go to
        // the base class. Auto-repeat is left out so that holding the key clicks once.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// The flag must be kept here because CurrentPicture reads it at the next painting, which update()
// requests; leaveEvent is the counterpart.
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
