// How long ago a card last refreshed, in the words a card shows.
#include <QLocale>
#include <QTest>

#include "relative_time.h"

namespace desktop_dashboard {

class RelativeTimeTest : public QObject {
  Q_OBJECT

 private slots:
  void readsAsACardSaysIt_data();
  void readsAsACardSaysIt();
  void beyondADayReadsAsTheDate();
};

// The rows sit on both sides of each switch: 59 s is still "just now" and 60 s is a minute. Counts
// are cut, not rounded, so 179 s gives 179 / 60 = 2 minutes.
void RelativeTimeTest::readsAsACardSaysIt_data() {
  QTest::addColumn<qint64>("seconds_ago");
  QTest::addColumn<QString>("reads");
  QTest::newRow("in the future") << qint64{-30} << "just now";
  QTest::newRow("now") << qint64{0} << "just now";
  QTest::newRow("59 s") << qint64{59} << "just now";
  QTest::newRow("60 s") << qint64{60} << "1 min ago";
  QTest::newRow("2 min 59 s") << qint64{179} << "2 min ago";
  QTest::newRow("59 min") << qint64{59 * 60 + 59} << "59 min ago";
  QTest::newRow("1 h") << qint64{3600} << "1 h ago";
  QTest::newRow("23 h 59 min") << qint64{24 * 3600 - 1} << "23 h ago";
}

void RelativeTimeTest::readsAsACardSaysIt() {
  QFETCH(qint64, seconds_ago);
  QFETCH(QString, reads);
  // A fixed "now" keeps the rows independent of the clock. The offset is negated, so the row with
  // -30 puts the time 30 s after "now".
  const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
  QCOMPARE(relative_time(now.addSecs(-seconds_ago), now), reads);
}

void RelativeTimeTest::beyondADayReadsAsTheDate() {
  const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
  // Exactly 24 h is the first age shown as a date: 86400 s gives 24 hours, which is not below 24.
  QCOMPARE(relative_time(now.addSecs(qint64{-24} * 3600), now),
           QLocale().toString(QDate(2026, 2, 28), QLocale::ShortFormat));
}

}  // namespace desktop_dashboard

QTEST_GUILESS_MAIN(desktop_dashboard::RelativeTimeTest)
#include "relative_time_test.moc"
