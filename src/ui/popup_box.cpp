#include "ui/popup_box.h"

#include "ui/gdip_button.h"
#include "ui/png_resource.h"
#include "ui/ui_font.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {
constexpr int kMessageTop = 80;
constexpr int kMessageHeight = 100;
} // namespace

namespace {

const QString kFace = QStringLiteral("Microsoft YaHei");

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
    m_info = PopupBoxInfo{};
    m_info.nType = info.nType;
    m_info.strOK = info.strOK;
    if (info.nType == 2)
        m_info.strCancel = info.strCancel;
    m_info.strTitle = info.strTitle;
    // Language texts write their line breaks as backslash and "n".
    std::string text;
    text.reserve(info.strText.size());
    for (std::size_t i = 0; i < info.strText.size(); ++i) {
        if (info.strText[i] == '\\' && i + 1 < info.strText.size() && info.strText[i + 1] == 'n') {
            text += '\n';
            ++i;
        } else {
            text += info.strText[i];
        }
    }
    m_info.strText = std::move(text);
}

void PopupBox::Prepare() {
    if (m_bPrepared)
        return;
    m_bPrepared = true;
    LoadPngResource(PictureId::PopupBackground, m_bmpBackground);

    m_pTitle->setFont(CreateUiFont(24, 600, kFace));
    m_pTitle->setAlignment(Qt::AlignCenter);
    m_pTitle->setGeometry(10, 3, 450, 41);
    m_pTitle->setText(QString::fromStdString(m_info.strTitle));
    SetTextColour(m_pTitle, m_crTitleText);

    m_pMessage->setFont(CreateUiFont(22, 600, kFace));
    m_pMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pMessage->setWordWrap(true);
    m_pMessage->setTextFormat(Qt::PlainText);
    const QString message = QString::fromStdString(m_info.strText);
    m_pMessage->setText(message);
    SetTextColour(m_pMessage, m_crTitleText);

    int okTop = 190;
    int messageHeight = kMessageHeight;
    if (m_info.nType == 1) {
        m_pCancel->hide();
        okTop = 260;
        // A message taller than its rectangle (the update summary in wordier languages) takes the free room
        // above the lone OK button instead of losing its last line.
        const int needed =
            QFontMetrics(m_pMessage->font())
                .boundingRect(QRect(0, 0, 410, 10000), Qt::TextWordWrap | Qt::AlignHCenter, message)
                .height();
        messageHeight = std::clamp(needed, kMessageHeight, okTop - kMessageTop - 8);
    }
    m_pMessage->setGeometry(30, kMessageTop, 410, messageHeight);
    for (CGdipButton* button : {m_pOK, m_pCancel}) {
        button->SetCaptionFont(kFace, 22, 600);
        button->SetCaptionColor(m_crButtonText);
        button->LoadStdImage(PictureId::PopupButton);
        button->LoadAltImage(PictureId::PopupButtonAlt);
    }
    m_pOK->SetCaption(QString::fromStdString(m_info.strOK));
    m_pOK->setGeometry(100, okTop, 258, 63);
    m_pCancel->SetCaption(QString::fromStdString(m_info.strCancel));
    m_pCancel->setGeometry(100, 260, 258, 63);

    setFixedSize(458, 334);
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

int PopupBox::DoModal() {
    Prepare();
    return exec() == 1 ? 1 : 2;
}

void PopupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_bmpBackground);
}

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
