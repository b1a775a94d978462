// The test environment that owns the QApplication of a widget test executable, and the
// leak suppressions for what Qt's platform libraries keep until the process ends.
#include "qt_application.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace qvtest {

namespace {

QApplication* app = nullptr;

class QtApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "qv_widget_test";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app;
        app = nullptr;
    }
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

QApplication* application() { return app; }

}  // namespace qvtest

// LeakSanitizer reads these at start: allocations that the font and platform libraries
// under Qt make once and keep for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libglib\n"
           "leak:libdbus\n";
}
