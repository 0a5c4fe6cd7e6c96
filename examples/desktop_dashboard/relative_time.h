// How long ago something happened, as a card says it: "just now", "5 min ago", "3 h ago", and the
// date beyond a day. The words go through tr() with %n, so that a translation has its plurals.
#ifndef DESKTOP_DASHBOARD_RELATIVE_TIME_H_
#define DESKTOP_DASHBOARD_RELATIVE_TIME_H_

#include <QDateTime>
#include <QString>

namespace desktop_dashboard {

// `when`, seen from `now`, in the default locale's words; a time after `now` reads as just now.
QString relative_time(const QDateTime& when, const QDateTime& now);

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_RELATIVE_TIME_H_
