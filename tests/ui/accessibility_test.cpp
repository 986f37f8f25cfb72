// What assistive technology reads of the windows, through Qt's accessibility interfaces in the process:
// every drawn control has a role and a name from the language file, the bar its range and position, and the
// message box its title.
#include "ui/gdip_button.h"
#include "ui/popup_box.h"
#include "ui/style_progress.h"
#include "ui_test_support.h"

#include <QAccessible>
#include <QAccessibleValueInterface>

#include <gtest/gtest.h>

#include <string>

namespace {

// A null object or a widget without an accessibility interface gives "(no interface)" rather than
// an empty string, so a failed comparison shows that the control was missing, not merely unnamed.
std::string Name(QObject* object) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
    return a ? a->text(QAccessible::Name).toStdString() : "(no interface)";
}

// NoRole stands for a missing interface here, and since no test expects that role, such a control
// fails the comparison instead of crashing the test.
QAccessible::Role Role(QObject* object) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
    return a ? a->role() : QAccessible::NoRole;
}

TEST(Accessibility, MainWindowControlsHaveRolesAndNamesInTheLanguage) {
    for (const char* language : {"en", "cn"}) {
        SCOPED_TRACE(language);
        TestWindow w(language);
        w->OnInitDialog();
        // The expected names come from the window's own context, so they follow the language of
        // the current round and no translated text is written into the test.
        const auto text = [&](const char* key) { return w.context.GetLangText("GUI", key); };
        struct Case {
            QObject* control;
            QAccessible::Role role;
            std::string name;
        };
        const Case cases[] = {
            {w->m_btnProgram, QAccessible::Button, text("button_ProgramFirmware")},
            {w->m_btnUpdate, QAccessible::Button, text("button_NewVersionQuery")},
            {w->m_btnExit, QAccessible::Button, text("button_Exit")},
            {w->m_progress, QAccessible::ProgressBar, text("label_Progress")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.control->objectName().toStdString());
            EXPECT_EQ(Role(c.control), c.role);
            // Without this check a key missing from the language file could pass, as an empty
            // expected name would match a control that has no name.
            EXPECT_FALSE(c.name.empty());
            EXPECT_EQ(Name(c.control), c.name);
        }
    }
}

TEST(Accessibility, TheBarTellsItsRangeAndPosition) {
    TestWindow w;
    w->OnInitDialog();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w->m_progress);
    ASSERT_NE(bar, nullptr);
    // Fetched once and read again in each case below, so the values must follow the bar as it
    // changes.
    QAccessibleValueInterface* value = bar->valueInterface();
    ASSERT_NE(value, nullptr) << "the bar has no value";
    struct Case {
        int lower, upper, pos, shown;
    };
    // The second case shows that the position is told in the bar's own units, 4915 of 9830 and not
    // 50 percent; the third that a position past the end is held there, 500 becoming 200.
    for (const Case& c : {Case{0, 100, 0, 0}, Case{0, 9830, 4915, 4915}, Case{0, 200, 500, 200}}) {
        SCOPED_TRACE(c.pos);
        // The range has to be set before the position: 500 would still fit the 0 to 9830 left by
        // the case before, and only the new upper end of 200 cuts it.
        w->SetProgressRange(c.lower, c.upper);
        w->SetProgressPos(c.pos);
        EXPECT_EQ(value->minimumValue().toInt(), c.lower);
        EXPECT_EQ(value->maximumValue().toInt(), c.upper);
        EXPECT_EQ(value->currentValue().toInt(), c.shown);
    }
}

TEST(Accessibility, TheMessageBoxIsAnnouncedByItsTitle) {
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        PopupBox box(nullptr);
        box.SetPopupInfo({type, "OK", "Cancel", "Firmware Update Tool", "A question"});
        // The box is only prepared and never run with DoModal, so nothing has to answer it, and
        // its buttons can already be looked up by object name.
        box.Prepare();
        EXPECT_EQ(Role(&box), QAccessible::Dialog);
        EXPECT_EQ(Name(&box), "Firmware Update Tool");
        EXPECT_EQ(Role(box.findChild<QObject*>("ok")), QAccessible::Button);
        EXPECT_EQ(Name(box.findChild<QObject*>("ok")), "OK");
        // Only type 2 is checked for a second button; type 1 is the box with OK alone.
        if (type == 2) {
            EXPECT_EQ(Name(box.findChild<QObject*>("cancel")), "Cancel");
        }
    }
}

} // namespace
