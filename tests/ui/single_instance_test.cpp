#include "ui/single_instance.h"
#include "ui_test_support.h"

#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(SingleInstance, OnlyTheFirstHoldsTheSessionAndALaterCopyRaisesIt) {
    TempDir runtime;
    const QString folder = QString::fromStdString(runtime.path());
    int raised = 0;
    CSingleInstance first(folder);
    ASSERT_TRUE(first.BecomeFirst([&] { ++raised; }));

    CSingleInstance second(folder);
    EXPECT_FALSE(second.BecomeFirst([] {}));

    // The real tool, started as a second copy in the same session: it asks the first copy and ends.
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", folder);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(FWTOOL_TOOL_EXE), {});
    ASSERT_TRUE(tool.waitForStarted());
    EXPECT_TRUE(WaitUntil([&] { return tool.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(raised, 1);
}

TEST(SingleInstance, ALockLeftByAnEndedCopyIsTakenOver) {
    TempDir runtime;
    const QString folder = QString::fromStdString(runtime.path());
    {
        CSingleInstance earlier(folder);
        ASSERT_TRUE(earlier.BecomeFirst([] {}));
    }
    CSingleInstance later(folder);
    EXPECT_TRUE(later.BecomeFirst([] {}));
    // With nobody listening a request finds no copy.
    CSingleInstance other(TempDir().path().c_str());
    EXPECT_FALSE(other.AskFirstToRaise(200));
}

} // namespace
