#include "relative_time.h"

#include <QCoreApplication>
#include <QLocale>

namespace desktop_dashboard {

QString relative_time(const QDateTime& when, const QDateTime& now) {
  const qint64 seconds = when.secsTo(now);
  if (seconds < 60) return QCoreApplication::translate("RelativeTime", "just now");
  const qint64 minutes = seconds / 60;
  if (minutes < 60) {
    return QCoreApplication::translate("RelativeTime", "%n min ago", nullptr,
                                       static_cast<int>(minutes));
  }
  const qint64 hours = minutes / 60;
  if (hours < 24) {
    return QCoreApplication::translate("RelativeTime", "%n h ago", nullptr,
                                       static_cast<int>(hours));
  }
  return QLocale().toString(when.date(), QLocale::ShortFormat);
}

}  // namespace desktop_dashboard
