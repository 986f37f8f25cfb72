/*
 * Checks the popup box through its child widgets, found by the object names "title", "message",
 * "ok" and "cancel", and through its stored m_info. Each test builds a box without a parent and
 * hands it a filled PopupBoxInfo. Layout, text and drag tests then call Prepare themselves and
 * inspect the box directly, while the result test goes through DoModal. All positions are fixed
 * pixels, so a change to the box's layout has to be matched here.
 */
#include "ui/gdip_button.h"
#include "ui/popup_box.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fills both captions whatever the type, so a one-button box is also handed "Cancel" and the
// layout test can see that caption emptied.
PopupBoxInfo Info(int type, std::string text = "Message") {
    PopupBoxInfo info;
    info.nType = type;
    info.strTitle = "Title";
    info.strOK = "OK";
    info.strCancel = "Cancel";
    info.strText = std::move(text);
    return info;
}

TEST(PopupBox, LaysOutOneOrTwoButtons) {
    struct Case {
        int type;
        QRect ok;
        bool cancelShown;
        std::string cancelCaption;
    };
    // With one button, OK takes the very rectangle of the hidden cancel button. With two, OK moves
    // up to y 190 and ends at 253, 7 pixels above cancel at 260.
    for (const Case& c :
         {Case{1, QRect(100, 260, 258, 63), false, ""}, Case{2, QRect(100, 190, 258, 63), true, "Cancel"}}) {
        SCOPED_TRACE(c.type);
        PopupBox box(nullptr);
        box.SetPopupInfo(Info(c.type));
        box.Prepare();
        // isVisible() on a child is true only once its window is shown, so the cancel check below
        // depends on this.
        box.show();
        EXPECT_EQ(box.size(), QSize(458, 334));
        EXPECT_EQ(box.findChild<QLabel*>("title")->geometry(), QRect(10, 3, 450, 41));
        EXPECT_EQ(box.findChild<QLabel*>("message")->geometry(), QRect(30, 80, 410, 100));
        auto* ok = box.findChild<CGdipButton*>("ok");
        auto* cancel = box.findChild<CGdipButton*>("cancel");
        EXPECT_EQ(ok->geometry(), c.ok);
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_EQ(cancel->isVisible(), c.cancelShown);
        EXPECT_EQ(cancel->geometry(), QRect(100, 260, 258, 63));
        EXPECT_EQ(box.m_info.strCancel, c.cancelCaption);
        EXPECT_EQ(ok->CurrentCaptionColor(), QColor(255, 255, 255));
        box.hide();
    }
}

TEST(PopupBox, LongMessageOfTheOneButtonBoxUsesTheRoomAboveItsButton) {
    const std::string summary = "1. The tool update could not be downloaded from the server.\\n"
                                "2. The firmware update could not be downloaded from the server.";
    struct Case {
        int type;
        bool grows;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.type);
        PopupBox box(nullptr);
        box.SetPopupInfo(Info(c.type, summary));
        box.Prepare();
        const QRect message = box.findChild<QLabel*>("message")->geometry();
        EXPECT_EQ(message.topLeft(), QPoint(30, 80));
        EXPECT_EQ(message.width(), 410);
        // QRect::bottom() is top + height - 1, so from y 80 a limit of 252 allows a height of at
        // most 173. With two buttons the label ends at 180, 10 pixels above OK at 190.
        if (c.grows) {
            EXPECT_GT(message.height(), 100);
            EXPECT_LE(message.bottom(), 260 - 8) << "stays clear of the OK button";
        } else {
            EXPECT_EQ(message.height(), 100) << "the OK button of a two-button box sits right below";
        }
        EXPECT_EQ(box.findChild<CGdipButton*>("ok")->geometry().top(), c.type == 1 ? 260 : 190);
    }
}

TEST(PopupBox, TurnsBackslashNIntoLineBreaks) {
    struct Case {
        std::string given, shown;
    };
    // In the fourth case the input is two backslashes and an n: the first backslash stays and the
    // second joins the n to become the break. A backslash with no n after it is kept.
    const Case cases[] = {
        {"first\\nsecond", "first\nsecond"},
        {"a\\n\\nb", "a\n\nb"},
        {"ends with \\", "ends with \\"},
        {"\\\\n", "\\\n"},
        {"no break", "no break"},
    };
    for (const Case& c : cases) {
        PopupBox box(nullptr);
        box.SetPopupInfo(Info(1, c.given));
        EXPECT_EQ(box.m_info.strText, c.shown) << c.given;
        box.Prepare();
        EXPECT_EQ(box.findChild<QLabel*>("message")->text().toStdString(), c.shown);
    }
}

TEST(PopupBox, ResultsOfItsButtonsAndEscape) {
    struct Case {
        int type, answer, result;
    };
    // Answer 0 gives 2 for both types, so a caller cannot tell it from the second button's answer.
    for (const Case& c : {Case{1, 1, 1}, Case{1, 0, 2}, Case{2, 1, 1}, Case{2, 2, 2}, Case{2, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " answer " << c.answer);
        PopupBox box(nullptr);
        box.SetPopupInfo(Info(c.type));
        // Has to be arranged before DoModal, which returns only once the box has its result.
        AnswerNextPopup(c.answer);
        EXPECT_EQ(box.DoModal(), c.result);
    }
}

TEST(PopupBox, DragsByItsBackgroundOnly) {
    PopupBox box(nullptr);
    box.SetPopupInfo(Info(2));
    box.Prepare();
    box.show();
    const QPoint start = box.pos();
    auto send = [](QWidget* to, QEvent::Type type, QPoint global, Qt::MouseButtons held) {
        // The local position is worked out anew for each event, because the box may have moved
        // since the previous one. A move names no button of its own; the held ones go in the
        // separate argument.
        QMouseEvent e(type, to->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(to, &e);
    };
    // This point lies below the title, which ends at y 44, and left of and above the message at
    // (30, 80), so the press reaches bare background.
    const QPoint grab = box.mapToGlobal(QPoint(20, 60));
    send(&box, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    send(&box, QEvent::MouseMove, grab + QPoint(-15, 40), Qt::LeftButton);
    send(&box, QEvent::MouseButtonRelease, grab + QPoint(-15, 40), Qt::NoButton);
    EXPECT_EQ(box.pos(), start + QPoint(-15, 40));

    auto* ok = box.findChild<CGdipButton*>("ok");
    // Taken after the first drag, since the button has moved along with the box.
    const QPoint onButton = ok->mapToGlobal(QPoint(10, 10));
    const QPoint before = box.pos();
    send(ok, QEvent::MouseButtonPress, onButton, Qt::LeftButton);
    send(ok, QEvent::MouseMove, onButton + QPoint(30, 30), Qt::LeftButton);
    send(ok, QEvent::MouseButtonRelease, onButton + QPoint(30, 30), Qt::NoButton);
    EXPECT_EQ(box.pos(), before);
}

} // namespace
