// Runs the window tests of every topic, or of the one topic named first on the command line:
//
//   desktop_dashboard_test [actions|filter|painting|status|accessibility] [Qt Test options]
//
// Exits 0 when every test that ran passed.
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <memory>

#include "window_tests.h"

namespace {

struct Topic {
  const char* name;
  std::unique_ptr<QObject> (*make)();
};

constexpr Topic kTopics[] = {
    {"actions", desktop_dashboard::make_actions_tests},
    {"filter", desktop_dashboard::make_filter_tests},
    {"painting", desktop_dashboard::make_painting_tests},
    {"status", desktop_dashboard::make_status_tests},
    {"accessibility", desktop_dashboard::make_accessibility_tests},
};

}  // namespace

int main(int argc, char** argv) {
  // As QTEST_MAIN starts a widget test.
  QApplication app(argc, argv);
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  QStringList arguments = QApplication::arguments();
  const QString chosen = arguments.size() > 1 ? arguments.at(1) : QString();
  bool one = false;
  for (const Topic& topic : kTopics) one = one || chosen == QLatin1String(topic.name);
  if (one) arguments.removeAt(1);
  int status = 0;
  for (const Topic& topic : kTopics) {
    if (one && chosen != QLatin1String(topic.name)) continue;
    const std::unique_ptr<QObject> tests = topic.make();
    if (QTest::qExec(tests.get(), arguments) != 0) status = 1;
  }
  return status;
}
