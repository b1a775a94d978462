// A QApplication for GoogleTest executables that test widgets in-process: linking the
// object library qv_test_qt registers a test environment that creates it (offscreen
// unless QT_QPA_PLATFORM says otherwise) before the first test and deletes it after
// the last. Other parts' widget tests may link it too.
#pragma once

class QApplication;

namespace qvtest {

QApplication* application();

}  // namespace qvtest
