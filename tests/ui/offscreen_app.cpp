#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Every test of the windows runs in one application object on the off-screen platform.
class QtApplication : public testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QApplication* m_app = nullptr;
};

[[maybe_unused]] testing::Environment* const g_app = testing::AddGlobalTestEnvironment(new QtApplication);

} // namespace
