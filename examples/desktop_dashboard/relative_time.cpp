#include "relative_time.h"

#include <QCoreApplication>
#include <QLocale>

namespace desktop_dashboard {

QString relative_time(const QDateTime& when, const QDateTime& now) {
  const qint64 seconds = when.secsTo(now);
  if (seconds < 60) return QCoreApplication::translate("RelativeTime", "just now");
  // Each count is cast to its own variable: lupdate misses a call with a template argument in it.
  const qint64 minutes = seconds / 60;
  if (minutes < 60) {
    const int n = static_cast<int>(minutes);
    return QCoreApplication::translate("RelativeTime", "%n min ago", nullptr, n);
  }
  const qint64 hours = minutes / 60;
  if (hours < 24) {
    const int n = static_cast<int>(hours);
    return QCoreApplication::translate("RelativeTime", "%n h ago", nullptr, n);
  }
  return QLocale().toString(when.date(), QLocale::ShortFormat);
}

}  // namespace desktop_dashboard
