// The test environment that owns the QApplication of a widget test executable (the leak
// suppressions for what Qt's platform libraries keep are in qt_leak_suppressions.cpp).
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
