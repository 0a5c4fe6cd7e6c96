// The filter between the cards and their view: which cards a text and a state choice show, and how
// the shown cards follow requests and answers as they change the cards. Requests and answers go
// straight to the model, on a clock of the test's own.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "card_filter_model.h"
#include "card_list_model.h"
#include "card_model_script.h"
#include "refresh/refresh.h"
#include "session/refresh_session.h"

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

// Ends the test at the first thing a model does that a model must not.
constexpr auto kFatal = QAbstractItemModelTester::FailureReportingMode::Fatal;

// The order matters: the expected lists and the row numbers below rely on it. "r-12" stands last
// and holds both "r-1" and "2", so a text can select cards that are not neighbours in the source:
// "r-1" keeps source rows 0 and 3.
const std::vector<session::CardSetup> kCards = {{"r-1"}, {"r-2"}, {"r-3"}, {"r-12"}};

// Reads the ids through the proxy's own indexes, so each one passes through mapToSource(). A wrong
// mapping shows up here as well as a wrong selection or order.
QStringList shown_ids(const CardFilterModel& filter) {
  QStringList ids;
  for (int row = 0; row < filter.rowCount(); ++row) {
    ids << filter.index(row, 0).data(CardListModel::RecipientIdRole).toString();
  }
  return ids;
}

}  // namespace

// QtTest runs each private slot as a test of its own, except that the slot ending in _data only
// fills the table for the slot it is named after, which then runs once per row.
class CardFilterModelTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheCardsThatMatch_data();
  void showsTheCardsThatMatch();
  void aChangeOfTheFilterIsOneLayoutChange();
  void aChangedCardIsSignalledAtItsShownRow();
};

// A step is one of CardModelScript's (card_model_script.h), each of which the model must take,
// "text <text>" (the rest of the step; "text" alone empties it) or "choice
// <all|failed|refreshing>". `shown` is what the view shows after the last step.
void CardFilterModelTest::showsTheCardsThatMatch_data() {
  // The column names and types must match the QFETCH calls in the test that reads them.
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QStringList>("shown");
  const QStringList all{"r-1", "r-2", "r-3", "r-12"};
  QTest::newRow("no text and every state: every card") << QStringList{} << all;
  QTest::newRow("a text held by ids") << QStringList{"text r-1"} << QStringList{"r-1", "r-12"};
  QTest::newRow("the text ignores case") << QStringList{"text R-1"} << QStringList{"r-1", "r-12"};
  QTest::newRow("the text anywhere in the id")
      << QStringList{"text 2"} << QStringList{"r-2", "r-12"};
  QTest::newRow("a text that nothing holds") << QStringList{"text r-9"} << QStringList{};
  QTest::newRow("emptied again") << QStringList{"text r-9", "text"} << all;
  QTest::newRow("a text held by a message, in any case")
      << QStringList{"request r-3", "answer r-3 fail Disk full", "text DISK"} << QStringList{"r-3"};
  // The second request and its "ok" leave r-3 Idle, and matches_text() looks at a message only
  // while the card is in Error.
  QTest::newRow("a message no longer shown does not match")
      << QStringList{"request r-3", "answer r-3 fail disk full", "request r-3", "answer r-3 ok",
                     "text disk"}
      << QStringList{};
  // r-3 is refreshing but had no failure before, so it is not a retry and Failed leaves it out.
  QTest::newRow("failed: the cards in Error")
      << QStringList{"request r-2", "answer r-2 fail down", "request r-3", "choice failed"}
      << QStringList{"r-2"};
  QTest::newRow("refreshing: the cards refreshing")
      << QStringList{"request r-2", "answer r-2 fail down", "request r-3", "choice refreshing"}
      << QStringList{"r-3"};
  QTest::newRow("a card that starts refreshing joins the refreshing view")
      << QStringList{"choice refreshing", "request r-12"} << QStringList{"r-12"};
  QTest::newRow("a refreshing card that ends Idle leaves the refreshing view")
      << QStringList{"choice refreshing", "request r-12", "request r-1", "answer r-12 ok"}
      << QStringList{"r-1"};
  QTest::newRow("a refreshing card that ends in Error leaves the refreshing view")
      << QStringList{"choice refreshing", "request r-12", "answer r-12 fail down"} << QStringList{};
  QTest::newRow("a cancelled card leaves the refreshing view")
      << QStringList{"choice refreshing", "request r-12", "cancel r-12"} << QStringList{};
  QTest::newRow("a failed card refreshed again stays in the failed view until its answer")
      << QStringList{"request r-2", "answer r-2 fail down", "choice failed", "request r-2"}
      << QStringList{"r-2"};
  QTest::newRow("... and leaves it when it ends Idle")
      << QStringList{"request r-2", "answer r-2 fail down", "choice failed", "request r-2",
                     "answer r-2 ok"}
      << QStringList{};
  QTest::newRow("... and stays when it fails again")
      << QStringList{"request r-2", "answer r-2 fail down", "choice failed", "request r-2",
                     "answer r-2 fail still down"}
      << QStringList{"r-2"};
  // The card's own "ok" arrives while the refresh-all is still unanswered, so it must not yet take
  // the card out of the view.
  QTest::newRow("... and stays through a refresh-all that joins its refresh")
      << QStringList{"request r-2", "answer r-2 fail down", "choice failed",
                     "request r-2", "request all",          "answer r-2 ok"}
      << QStringList{"r-2"};
  // The refresh-all makes all four cards busy, but only r-2 failed beforehand, so busy alone is
  // not enough for Failed.
  QTest::newRow("an Idle card that a refresh-all refreshes does not join the failed view")
      << QStringList{"request r-2", "answer r-2 fail down", "choice failed", "request all"}
      << QStringList{"r-2"};
  // The choice is made only after the retry has begun, so the filter cannot rely on having seen
  // the Error itself; it asks the source model whether the card is retrying.
  QTest::newRow("a failed card that starts refreshing under another choice is failed's too")
      << QStringList{"request r-2", "answer r-2 fail down", "request r-2", "choice failed"}
      << QStringList{"r-2"};
  QTest::newRow("a failed refresh-all puts every card in the failed view")
      << QStringList{"choice failed", "request all", "answer all fail cannot reach r-3"} << all;
  QTest::newRow("cards a failed refresh-all decided match by its message")
      << QStringList{"request all", "answer all fail cannot reach r-3", "text REACH"} << all;
  QTest::newRow("... and not by a text it does not hold")
      << QStringList{"request all", "answer all fail cannot reach r-3", "text disk"}
      << QStringList{};
  // "cannot reach r-3" does not hold "12", so the shared message matches no card and only the id
  // of r-12 does.
  QTest::newRow("... and each by its id too")
      << QStringList{"request all", "answer all fail cannot reach r-3", "text 12"}
      << QStringList{"r-12"};
  QTest::newRow("a card refreshed on its own after the failure leaves its message behind")
      << QStringList{"request all", "answer all fail cannot reach r-3", "request r-1",
                     "answer r-1 ok", "text reach"}
      << QStringList{"r-2", "r-3", "r-12"};
  // The first failure leaves a remembered match for "disk". The text does not change afterwards,
  // so only the comparison of the failure's buffer and size in failure_matches() makes the second
  // message be searched; a stale answer would show all four cards.
  QTest::newRow("a later failed refresh-all is searched for the text afresh")
      << QStringList{"request all", "answer all fail disk full", "text disk", "request all",
                     "answer all fail cannot reach r-3"}
      << QStringList{};
  // Here the remembered answer is a miss, which must not hide the cards once the later message
  // does hold the text.
  QTest::newRow("... both ways") << QStringList{"text disk", "request all",
                                                "answer all fail cannot reach r-3", "request all",
                                                "answer all fail disk full"}
                                 << all;
  QTest::newRow("the text and the choice together")
      << QStringList{"request r-1",           "answer r-1 fail down", "request r-12",
                     "answer r-12 fail down", "request r-2",          "text r-1",
                     "choice failed"}
      << QStringList{"r-1", "r-12"};
  QTest::newRow("back to every state")
      << QStringList{"request r-1", "answer r-1 fail down", "choice failed", "choice all"} << all;
}

void CardFilterModelTest::showsTheCardsThatMatch() {
  QFETCH(QStringList, steps);
  QFETCH(QStringList, shown);
  // The filter keeps a reference to the model, so the model is declared first: locals are
  // destroyed in reverse order and the filter goes before it.
  CardListModel model(kCards, 100ms);
  CardFilterModel filter(model);
  // Both testers are attached before the first step, so they check the signals and indexes of
  // every step, not just the final state.
  const QAbstractItemModelTester checked_model(&model, kFatal);
  const QAbstractItemModelTester checked_filter(&filter, kFatal);
  CardModelScript script(model);

  for (const QString& step : steps) {
    if (CardModelScript::is_model_step(step)) {
      QVERIFY2(script.run(step), qPrintable(step));
      continue;
    }
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    // Everything after the first space, further spaces included: "text cannot reach" gives "cannot
    // reach", and "text" alone gives an empty string, which clears the filter.
    const QString rest = step.section(QLatin1Char(' '), 1);
    if (verb == QStringLiteral("text")) {
      filter.set_text(rest);
      continue;
    }
    if (verb == QStringLiteral("choice")) {
      const std::map<QString, CardFilterModel::StateChoice> choices = {
          {QStringLiteral("all"), CardFilterModel::StateChoice::All},
          {QStringLiteral("failed"), CardFilterModel::StateChoice::Failed},
          {QStringLiteral("refreshing"), CardFilterModel::StateChoice::Refreshing}};
      // Checked before at(), which would throw on an unknown word; this way the failure names the
      // step.
      QVERIFY2(choices.count(rest) == 1, qPrintable(step));
      filter.set_state_choice(choices.at(rest));
      continue;
    }
    // A misspelt step fails the row instead of being skipped, which could let an expectation pass
    // for the wrong reason.
    QFAIL(qPrintable(QStringLiteral("not a step: ") + step));
  }

  QCOMPARE(shown_ids(filter), shown);
}

// A reset would lose the view's current card and every persistent index, and a signal per run of
// rows costs a view dearly when the shown cards are scattered; one layout change keeps the indexes
// of the cards still shown.
void CardFilterModelTest::aChangeOfTheFilterIsOneLayoutChange() {
  CardListModel model(kCards, 100ms);
  CardFilterModel filter(model);
  const QAbstractItemModelTester checked_model(&model, kFatal);
  const QAbstractItemModelTester checked_filter(&filter, kFatal);
  // With no text the rows equal the source rows, so row 3 is r-12, which the filter will keep, and
  // row 1 is r-2, which it will hide.
  const QPersistentModelIndex twelve(filter.index(3, 0));
  const QPersistentModelIndex two(filter.index(1, 0));
  QSignalSpy resets(&filter, &QAbstractItemModel::modelReset);
  QSignalSpy removed(&filter, &QAbstractItemModel::rowsRemoved);
  QSignalSpy layouts(&filter, &QAbstractItemModel::layoutChanged);

  filter.set_text(QStringLiteral("r-1"));
  QCOMPARE(shown_ids(filter), (QStringList{"r-1", "r-12"}));
  // Two cards, r-2 and r-3, leave the view, yet there is one signal for both.
  QCOMPARE(layouts.count(), 1);
  QCOMPARE(resets.count() + removed.count(), 0);
  QVERIFY(twelve.isValid());
  // The shown source rows go from 0, 1, 2, 3 to 0, 3, so the index of r-12 moves from row 3 to row
  // 1 and still maps back to source row 3.
  QCOMPARE(twelve.row(), 1);
  QCOMPARE(filter.mapToSource(twelve).row(), 3);
  // refilter() replaces the index of a hidden card with an invalid one.
  QVERIFY(!two.isValid());
  // The same cards again change nothing.
  filter.set_text(QStringLiteral("R-1"));
  // "R-1" differs from "r-1" as a string, so set_text() does test the cards again, but refilter()
  // returns before signalling because the resulting rows are equal.
  QCOMPARE(layouts.count(), 1);
}

// A card's change reaches the view as a change of its row here, whether or not the filter moved.
void CardFilterModelTest::aChangedCardIsSignalledAtItsShownRow() {
  CardListModel model(kCards, 100ms);
  CardFilterModel filter(model);
  const QAbstractItemModelTester checked_model(&model, kFatal);
  const QAbstractItemModelTester checked_filter(&filter, kFatal);
  filter.set_text(QStringLiteral("r-1"));
  QSignalSpy changed(&filter, &QAbstractItemModel::dataChanged);
  // The checks below expect each call to report only the signals since the call before: the second
  // one is empty although the first found "1-1".
  const auto rows = [&] { return changed_rows(changed); };

  // Source row 3 is r-12, which the filter shows at row 1.
  static_cast<void>(model.request_card_refresh(3, session::TimePoint{}));
  QCOMPARE(rows(), QStringList{"1-1"});
  // Source row 1 is r-2, which is hidden: cards_changed() finds no shown row in the range and
  // emits nothing.
  static_cast<void>(model.request_card_refresh(1, session::TimePoint{}));
  QCOMPARE(rows(), QStringList{});
  // A change from source row 0 to 3 spans both shown cards. They are neighbours here though not in
  // the source, so one signal for rows 0 to 1 covers them.
  static_cast<void>(model.request_refresh_all(session::TimePoint{}));
  QCOMPARE(rows(), QStringList{"0-1"});
}

}  // namespace desktop_dashboard

// The models need an event loop's application object at most, not a display, so no GUI application
// is created. The .moc include below is needed because the Q_OBJECT class is defined in this
// source file rather than in a header.
QTEST_GUILESS_MAIN(desktop_dashboard::CardFilterModelTest)
#include "card_filter_model_test.moc"
