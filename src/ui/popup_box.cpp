/*
 * Builds a frameless message box and runs it modally. The constructor creates the labels and
 * buttons, and Prepare later gives them their texts, fonts, colours and places, a single time.
 * SetPopupInfo and changes to the public colours therefore have to come before DoModal or Prepare.
 * A click ends the box through done, and DoModal turns the outcome into 1 or 2.
 */
#include "ui/popup_box.h"

#include "ui/gdip_button.h"
#include "ui/png_resource.h"
#include "ui/ui_font.h"
#include "window/popup_text.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

namespace layout = window::popup;

const QString kFace = QString::fromLatin1(layout::kFace);

// Sets all three groups, so the text keeps its colour when the window loses activation or the
// label is disabled.
void SetTextColour(QLabel* label, const QColor& colour) {
    QPalette pal = label->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::WindowText, colour);
    label->setPalette(pal);
}

} // namespace

PopupBox::PopupBox(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("PopupBox"));
    m_pTitle = new QLabel(this);
    m_pTitle->setObjectName(QStringLiteral("title"));
    m_pMessage = new QLabel(this);
    m_pMessage->setObjectName(QStringLiteral("message"));
    m_pOK = new CGdipButton(this);
    m_pOK->setObjectName(QStringLiteral("ok"));
    m_pCancel = new CGdipButton(this);
    m_pCancel->setObjectName(QStringLiteral("cancel"));
    connect(m_pOK, &QAbstractButton::clicked, this, [this] { done(1); });
    connect(m_pCancel, &QAbstractButton::clicked, this, [this] { done(2); });
}

void PopupBox::SetPopupInfo(const PopupBoxInfo& info) {
    m_info = window::PopupBoxCopy(info);
}

void PopupBox::Prepare() {
    // DoModal after an explicit Prepare lands here and keeps the layout already made.
    if (m_bPrepared)
        return;
    m_bPrepared = true;
    // The result is not checked: an image left empty paints nothing, and the box still runs.
    LoadPngResource(window::PictureId::PopupBackground, m_bmpBackground);

    m_pTitle->setFont(CreateUiFont(layout::kTitleHeight, layout::kWeight, kFace));
    m_pTitle->setAlignment(Qt::AlignCenter);
    m_pTitle->setGeometry(ToQRect(layout::kTitle));
    m_pTitle->setText(QString::fromStdString(m_info.strTitle));
    // What a screen reader announces the box by.
    setWindowTitle(m_pTitle->text());
    SetTextColour(m_pTitle, m_crTitleText);

    m_pMessage->setFont(CreateUiFont(layout::kTextHeight, layout::kWeight, kFace));
    m_pMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pMessage->setWordWrap(true);
    // Characters such as < stay as typed, which also matches the measurement below: it knows no
    // markup.
    m_pMessage->setTextFormat(Qt::PlainText);
    const QString message = QString::fromStdString(m_info.strText);
    m_pMessage->setText(message);
    SetTextColour(m_pMessage, m_crTitleText);

    window::Rect messageRect = layout::kMessage;
    // Type 1 has OK alone. An explicit hide outlasts showing the box, so Cancel stays away
    // although it is still set up below.
    if (m_info.nType == 1)
        m_pCancel->hide();
    // Measures the wrapped message at the label's fixed width; 10000 is merely ample height, so
    // the width alone decides where lines break.
    const int needed =
        QFontMetrics(m_pMessage->font())
            .boundingRect(QRect(0, 0, messageRect.width, 10000), Qt::TextWordWrap | Qt::AlignHCenter, message)
            .height();
    messageRect.height = layout::MessageHeight(m_info.nType, needed);
    m_pMessage->setGeometry(ToQRect(messageRect));
    for (CGdipButton* button : {m_pOK, m_pCancel}) {
        button->SetCaptionFont(kFace, layout::kTextHeight, layout::kWeight);
        button->SetCaptionColor(m_crButtonText);
        button->LoadStdImage(window::PictureId::PopupButton);
        button->LoadAltImage(window::PictureId::PopupButtonAlt);
    }
    m_pOK->SetCaption(QString::fromStdString(m_info.strOK));
    m_pOK->setGeometry(layout::kButtonX, layout::OKTop(m_info.nType), layout::kButtonWidth,
                       layout::kButtonHeight);
    m_pCancel->SetCaption(QString::fromStdString(m_info.strCancel));
    m_pCancel->setGeometry(layout::kButtonX, layout::kLowerButtonTop, layout::kButtonWidth,
                           layout::kButtonHeight);

    // Any id other than kPopupOK selects Cancel.
    const auto button = [this](int id) { return id == window::id::kPopupOK ? m_pOK : m_pCancel; };
    setTabOrder(button(layout::kFocusOrder[0]), button(layout::kFocusOrder[1]));
    button(layout::kFocusOrder[0])->setFocus(Qt::OtherFocusReason);

    setFixedSize(layout::kWidth, layout::kHeight);
    // Centres on the owner's screen, not over the owner itself. In a free area of 1920 x 1040 at
    // the origin, a 400 x 200 box would land at (760, 420). size() is read here, so the fixed size
    // is set first.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

int PopupBox::DoModal() {
    Prepare();
    // Escape and a close request end exec with 0, which becomes 2 just like Cancel.
    return exec() == 1 ? 1 : 2;
}

void PopupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_bmpBackground);
}

// There is no title bar to drag by, so the mouse handlers feed m_drag before the base class sees
// the event.
void PopupBox::mousePressEvent(QMouseEvent* event) {
    m_drag.Press(event);
    QDialog::mousePressEvent(event);
}

void PopupBox::mouseMoveEvent(QMouseEvent* event) {
    m_drag.Move(event);
    QDialog::mouseMoveEvent(event);
}

void PopupBox::mouseReleaseEvent(QMouseEvent* event) {
    m_drag.Release(event);
    QDialog::mouseReleaseEvent(event);
}
