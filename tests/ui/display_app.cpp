#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The tests of the window on a display server run in one application object on the platform the environment
// names (run_on_display.sh sets it), never on a stand-in.
class QtApplication : public testing::Environment {
public:
    void SetUp() override {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        ASSERT_TRUE(platform == "xcb" || platform == "wayland")
            << "run through tests/ui/run_on_display.sh (QT_QPA_PLATFORM is '" << platform.toStdString()
            << "')";
        static int argc = 1;
        static char name[] = "ui_display_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QApplication* m_app = nullptr;
};

[[maybe_unused]] testing::Environment* const g_app = testing::AddGlobalTestEnvironment(new QtApplication);

} // namespace
