#pragma once

#include "window/window_layout.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>

// A picture button drawn from PNG pictures with a centred caption. Each state picture (normal, pressed,
// hot, disabled, and the alternate ones) is built once, when that state is first painted, so the first
// painting of the window pays for one picture per button and later hovering and pressing only copy a
// finished one.
class CGdipButton : public QAbstractButton {
public:
    enum class Picture { Normal, Pressed, Hot, Disabled, Alternate, AlternatePressed, AlternateHot };

    explicit CGdipButton(QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    void SetCaptionFont(const QString& face, int height, int weight);
    void SetCaptionColor(const QColor& colour) { m_crCaption = colour; }
    bool LoadStdImage(window::PictureId pngId);
    bool LoadAltImage(window::PictureId pngId, bool hasAlternate = true);
    // disabled: 0 or 1; alternate: 0 or 2. Redraws the button.
    void SetLookState(int disabled, int alternate);

    // What the next painting shows, and in which colour the caption is drawn.
    Picture CurrentPicture() const;
    QColor CurrentCaptionColor() const;
    bool IsHot() const { return m_bHot; }
    // The finished picture of a state (built on first use).
    const QImage& StatePicture(Picture picture);
    static constexpr int kFocusInset = window::kFocusInset;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void BuildStatePicture(Picture picture);

    QImage m_imgStd;
    QImage m_imgAlt;
    bool m_bHasAlternate = false;
    // One bit per state whose picture is built.
    unsigned m_built = 0;
    QImage m_states[7];
    QColor m_crCaption{0, 0, 0};
    int m_nDisabled = 0;
    int m_nAlternate = 0;
    bool m_bHot = false;
};

// The picture transformations of the button's states.
QImage ShiftedPicture(const QImage& source);
QImage BrightenedPicture(const QImage& source);
QImage GreyPicture(const QImage& source);
