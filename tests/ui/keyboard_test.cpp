// The windows from the keyboard alone: Tab walks every button, Return and Space press the focused one, the
// focus is drawn, and after a job the focus is back on the button that started it.
#include "ui/gdip_button.h"
#include "ui/popup_box.h"
#include "ui/status_box.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

PopupBoxInfo Info(int type) {
    return {type, "OK", "Cancel", "Title", "A question"};
}

void ShowActive(TestWindow& w) {
    w->OnInitDialog();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.dlg));
}

TEST(Keyboard, TabWalksEveryButtonAndTheStatusBoxInOrder) {
    TestWindow w;
    ShowActive(w);
    EXPECT_EQ(QApplication::focusWidget(), w->m_btnProgram) << "the focus starts on the first button";
    const std::vector<QWidget*> order = {w->m_btnUpdate, w->m_btnExit, w->m_editStatus, w->m_btnProgram};
    for (QWidget* next : order) {
        PressKey(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
        PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), *it) << "backwards: " << (*it)->objectName().toStdString();
    }
}

// The focus mark is a dotted outline inside the button's edge: the focused button differs from itself
// unfocused on that outline and nowhere else.
TEST(Keyboard, TheFocusedButtonIsMarked) {
    TestWindow w;
    ShowActive(w);
    for (CGdipButton* button : {w->m_btnProgram, w->m_btnUpdate, w->m_btnExit}) {
        SCOPED_TRACE(button->objectName().toStdString());
        button->setFocus();
        ASSERT_TRUE(button->hasFocus());
        const QImage focused = button->grab().toImage();
        w->m_editStatus->setFocus();
        const QImage plain = button->grab().toImage();
        const int inset = CGdipButton::kFocusInset;
        const QRect outline(QPoint(inset, inset),
                            QPoint(plain.width() - 1 - inset, plain.height() - 1 - inset));
        int onOutline = 0;
        int elsewhere = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (focused.pixel(x, y) == plain.pixel(x, y))
                    continue;
                const bool column = (x == outline.left() || x == outline.right()) && y >= outline.top() &&
                                    y <= outline.bottom();
                const bool row = (y == outline.top() || y == outline.bottom()) && x >= outline.left() &&
                                 x <= outline.right();
                const bool edge = column || row;
                ++(edge ? onOutline : elsewhere);
            }
        }
        // A dotted line: about every other pixel of it, where the picture is not of the line's colour.
        EXPECT_GT(onOutline, outline.width() / 2) << "no focus mark";
        EXPECT_EQ(elsewhere, 0);
    }
}

// Return or Space on the focused programming button starts it; without a device the box says so and is
// answered from the keyboard. The button is disabled meanwhile, so the focus waits on Exit, and comes back
// to the programming button, where the same key starts it again.
TEST(Keyboard, AJobStartedFromTheKeyboardGivesTheFocusBackToItsButton) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Space");
        TestWindow w;
        ShowActive(w);
        const std::string noDevice = w.context.GetLangText("ProgramInfo", "Info_NoDevice");
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_EQ(w->focusWidget(), w->m_btnProgram);
            std::vector<std::string> shown;
            QWidget* focusInTheMain = nullptr;
            PressKeysInNextPopup({Qt::Key_Return}, [&](PopupBox& box) {
                shown.push_back(box.m_info.strText);
                focusInTheMain = w->focusWidget();
            });
            PressKey(key);
            EXPECT_TRUE(WaitUntil([&] {
                return !shown.empty() && QApplication::activeModalWidget() == nullptr;
            })) << "the box was not answered by Return";
            EXPECT_EQ(shown, std::vector<std::string>{noDevice});
            EXPECT_EQ(focusInTheMain, w->m_btnExit) << "the focus stayed on the disabled button";
            EXPECT_TRUE(w->m_btnProgram->isEnabled());
            EXPECT_EQ(w->focusWidget(), w->m_btnProgram) << "the focus did not come back";
            // The off-screen platform leaves the window inactive when the box closes; a window manager
            // activates it again.
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w.dlg));
            EXPECT_EQ(QApplication::focusWidget(), w->m_btnProgram);
        }
    }
}

// In the box the focus starts on OK: Return answers OK, Escape cancels, and Tab then Return or Space
// presses Cancel.
TEST(Keyboard, TheMessageBoxAnswersFromTheKeyboard) {
    struct Case {
        const char* what;
        int type;
        std::vector<QKeyCombination> keys;
        int result;
    };
    const Case cases[] = {
        {"Return", 2, {Qt::Key_Return}, 1},
        {"Enter of the keypad", 2, {Qt::KeypadModifier | Qt::Key_Enter}, 1},
        {"Escape", 2, {Qt::Key_Escape}, 2},
        {"Tab, Return", 2, {Qt::Key_Tab, Qt::Key_Return}, 2},
        {"Tab, Space", 2, {Qt::Key_Tab, Qt::Key_Space}, 2},
        {"Space, one button", 1, {Qt::Key_Space}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PopupBox box(nullptr);
        box.SetPopupInfo(Info(c.type));
        QWidget* first = nullptr;
        PressKeysInNextPopup(c.keys, [&](PopupBox& shown) { first = shown.focusWidget(); });
        EXPECT_EQ(box.DoModal(), c.result);
        EXPECT_EQ(first, box.findChild<QWidget*>("ok"));
    }
}

} // namespace
