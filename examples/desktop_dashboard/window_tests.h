// The window tests, one Qt Test object per topic, run by one program (window_tests_main.cpp) so
// that a run under a real X server or with the accessibility bridge on runs every one of them.
// Test code only.
#ifndef DESKTOP_DASHBOARD_WINDOW_TESTS_H_
#define DESKTOP_DASHBOARD_WINDOW_TESTS_H_

#include <QObject>
#include <memory>

namespace desktop_dashboard {

std::unique_ptr<QObject> make_actions_tests();        // dashboard_actions_test.cpp
std::unique_ptr<QObject> make_filter_tests();         // dashboard_filter_test.cpp
std::unique_ptr<QObject> make_painting_tests();       // dashboard_painting_test.cpp
std::unique_ptr<QObject> make_status_tests();         // dashboard_status_test.cpp
std::unique_ptr<QObject> make_accessibility_tests();  // dashboard_accessibility_test.cpp

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_WINDOW_TESTS_H_
