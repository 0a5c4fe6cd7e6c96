// The cards as the window's model holds them: requests, answers, cancels and deadlines fed straight
// to the model on a clock of the test's own, in orders the worker threads and the user may produce,
// and the rows the model tells its views about.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <chrono>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "card_list_model.h"
#include "card_model_script.h"
#include "dashboard/card_view_state.h"
#include "refresh/refresh.h"
#include "session/refresh_session.h"

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

// Ends the test at the first thing a model does that a model must not.
constexpr auto kFatal = QAbstractItemModelTester::FailureReportingMode::Fatal;

// Row order matters: r-1 is row 0 and r-2 is row 1, and every expected list below names the cards
// in that order.
const std::vector<session::CardSetup> kTwoCards = {{"r-1"}, {"r-2"}};

refresh::RefreshOutcome success() {
  refresh::RefreshOutcome outcome;
  outcome.succeeded = true;
  return outcome;
}

// "<id> <state>[ <message>]" for every card, in order.
QStringList shown(const CardListModel& model) {
  QStringList lines;
  for (int row = 0; row < model.rowCount(); ++row) {
    const QModelIndex index = model.index(row);
    // The role hands the state over as a plain int, so it is cast back to the enum before it can
    // be named.
    const auto state =
        static_cast<dashboard::RefreshState>(index.data(CardListModel::StateRole).toInt());
    // fromUtf8 gets only a pointer here and reads up to a null, so the state's name has to be
    // null-terminated.
    QString line = index.data(CardListModel::RecipientIdRole).toString() + QLatin1Char(' ') +
                   QString::fromUtf8(dashboard::to_string(state).data());
    const QString message = index.data(CardListModel::MessageRole).toString();
    // The separating space is added only with a message, so a card without one reads exactly "r-2
    // Idle".
    if (!message.isEmpty()) line += QLatin1Char(' ') + message;
    lines << line;
  }
  return lines;
}

}  // namespace

// Qt Test runs each private slot as a test, except that the slot ending in _data fills the table
// for its namesake. Every test builds its own model, so no state passes from one to the next.
// Times are handed to the model as arguments, which lets a deadline be reached without sleeping.
class CardListModelTest : public QObject {
  Q_OBJECT

 private slots:
  void requestsAnswersCancelsAndDeadlines_data();
  void requestsAnswersCancelsAndDeadlines();
  void eachChangeSignalsTheRowsItCovers();
  void onlyACardsOwnRequestCanBeCancelled();
  void lastRefreshedIsTheWallTimeOfTheSuccess();
};

// The steps are CardModelScript's (card_model_script.h). The timeout is 100 ms. `commands` counts
// the accepted requests, `dropped` the answers and cancels the model turned down.
void CardListModelTest::requestsAnswersCancelsAndDeadlines_data() {
  // The names and types of these columns must match the QFETCH calls in the test, and each row
  // streams its values in this order.
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<int>("commands");
  QTest::addColumn<int>("dropped");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("a card's own failure")
      << QStringList{"request r-1", "answer r-1 fail cannot reach r-1"} << 1 << 0
      << QStringList{"r-1 Error cannot reach r-1", "r-2 Idle"};
  // Both requests cover r-1, so its own success is taken but the card stays Refreshing until the
  // refresh-all ends too.
  QTest::newRow("own answer while refresh-all is in flight")
      << QStringList{"request r-1", "request all", "answer r-1 ok"} << 2 << 0
      << QStringList{"r-1 Refreshing", "r-2 Refreshing"};
  // The card's own request is the older one: its late failure does not override the newer
  // refresh-all's success.
  QTest::newRow("refresh-all answered first, the card's older failure last")
      << QStringList{"request r-1", "request all", "answer all ok",
                     "answer r-1 fail cannot reach r-1"}
      << 2 << 0 << QStringList{"r-1 Idle", "r-2 Idle"};
  // The clock does not move in this row or the one before, so both requests carry the same time.
  // Only the order of asking can tell the model which is newer.
  QTest::newRow("the card's own failure first, refresh-all's success last")
      << QStringList{"request r-1", "request all", "answer r-1 fail cannot reach r-1",
                     "answer all ok"}
      << 2 << 0 << QStringList{"r-1 Idle", "r-2 Idle"};
  QTest::newRow("a card's newer failure wins over an older refresh-all's success")
      << QStringList{"request all", "wait 10", "answer all ok", "request r-1",
                     "answer r-1 fail down"}
      << 2 << 0 << QStringList{"r-1 Error down", "r-2 Idle"};
  // One answer settles both cards, and its message is shown on each as it stands, even though it
  // names r-2.
  QTest::newRow("refresh-all fails on every card")
      << QStringList{"request all", "answer all fail cannot reach r-2"} << 1 << 0
      << QStringList{"r-1 Error cannot reach r-2", "r-2 Error cannot reach r-2"};
  QTest::newRow("refresh-all after a failure clears it")
      << QStringList{"request r-2", "answer r-2 fail down", "request all", "answer all ok"} << 2
      << 0 << QStringList{"r-1 Idle", "r-2 Idle"};
  // The second request is refused and leaves the script's ticket alone. The first answer ends that
  // request, and the second goes to the same spent ticket: one command, one dropped.
  QTest::newRow("refresh-all cannot be asked for twice at once")
      << QStringList{"request all", "request all", "answer all ok", "answer all fail down"} << 1
      << 1 << QStringList{"r-1 Idle", "r-2 Idle"};
  // No request was accepted, so all three answers go to the script's never-issued ticket. That
  // holds for r-9 as well, which is no card of this model.
  QTest::newRow("an answer nobody asked for changes nothing")
      << QStringList{"answer r-1 fail down", "answer all fail down", "answer r-9 ok"} << 0 << 3
      << QStringList{"r-1 Idle", "r-2 Idle"};
  QTest::newRow("a second answer to one request changes nothing")
      << QStringList{"request r-1", "answer r-1 ok", "answer r-1 fail down"} << 1 << 1
      << QStringList{"r-1 Idle", "r-2 Idle"};
  QTest::newRow("a card cannot be asked for twice at once")
      << QStringList{"request r-1", "request r-1", "answer r-1 ok", "answer r-1 fail down"} << 1
      << 1 << QStringList{"r-1 Idle", "r-2 Idle"};
  QTest::newRow("a cancelled card shows its error from before")
      << QStringList{"request r-2", "answer r-2 fail down", "request r-2", "cancel r-2",
                     "answer r-2 ok"}
      << 2 << 1 << QStringList{"r-1 Idle", "r-2 Error down"};
  // The two dropped steps are the answer to the cancelled request and the second cancel, which
  // finds nothing left to end.
  QTest::newRow("a cancelled refresh-all leaves every card as it was")
      << QStringList{"request r-1", "answer r-1 fail down", "request all",
                     "cancel all",  "answer all ok",        "cancel all"}
      << 2 << 2 << QStringList{"r-1 Error down", "r-2 Idle"};
  QTest::newRow("the card's own answer decides once refresh-all is cancelled")
      << QStringList{"request r-1", "request all", "cancel all", "answer r-1 fail down"} << 2 << 0
      << QStringList{"r-1 Error down", "r-2 Idle"};
  // r-1 is asked for at 0 ms and is due at 100; r-2 is asked for at 99 and is due at 199. The last
  // wait reaches exactly 100, which already expires r-1 while r-2 goes on.
  QTest::newRow("a deadline ends a card's request, and its late answer is dropped")
      << QStringList{"request r-1", "wait 99", "request r-2", "wait 1", "answer r-1 ok"} << 2 << 1
      << QStringList{"r-1 Error no answer within 100 ms", "r-2 Refreshing"};
  // The final Refreshing comes from the second request, which is accepted only because the
  // deadline at 100 ms ended the first.
  QTest::newRow("a deadline ends a refresh-all on every card")
      << QStringList{"request all", "wait 100", "answer all ok", "request all"} << 2 << 1
      << QStringList{"r-1 Refreshing", "r-2 Refreshing"};
  // r-2's own success at 50 ms belongs to the older request. The refresh-all asked for at 50
  // expires at 150 and so decides both cards.
  QTest::newRow("an expired refresh-all fails every card it decides")
      << QStringList{"request r-2", "wait 50", "request all", "answer r-2 ok", "wait 100"} << 2 << 0
      << QStringList{"r-1 Error no answer within 100 ms", "r-2 Error no answer within 100 ms"};
}

void CardListModelTest::requestsAnswersCancelsAndDeadlines() {
  QFETCH(QStringList, steps);
  QFETCH(int, commands);
  QFETCH(int, dropped);
  QFETCH(QStringList, expected);
  CardListModel model(kTwoCards, 100ms);
  // Attached before the first step, so the tester watches every signal the steps cause.
  const QAbstractItemModelTester checked(&model, kFatal);
  CardModelScript script(model);

  for (const QString& step : steps) {
    const bool taken = script.run(step);
    if (step.startsWith(QStringLiteral("request"))) {
      // A refused request counts as neither a command nor a drop. If it should have been accepted,
      // `commands` ends above zero.
      if (!taken) continue;
      // QVERIFY returns from the test on failure, which protects the dereference in the next
      // check.
      QVERIFY(script.last_command().has_value());
      QCOMPARE(std::holds_alternative<refresh::All>(*script.last_command()),
               step == QStringLiteral("request all"));
      // Both counters run down from the expected number, so one command too many ends below zero
      // and one too few above it.
      --commands;
    } else if (!taken) {
      --dropped;
    }
  }

  QCOMPARE(commands, 0);  // every command expected was sent, and no other
  QCOMPARE(dropped, 0);   // every answer and cancel expected to be turned down was, and no other
  QCOMPARE(shown(model), expected);
}

void CardListModelTest::eachChangeSignalsTheRowsItCovers() {
  CardListModel model(std::vector<session::CardSetup>{{"r-1"}, {"r-2"}, {"r-3"}}, 100ms);
  const QAbstractItemModelTester checked(&model, kFatal);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy summary(&model, &CardListModel::summary_changed);
  // changed_rows empties the spy, so each check sees only the signals since the one before. The
  // `summary` spy is never emptied, and its counts are running totals.
  const auto rows = [&] { return changed_rows(changed); };
  const session::TimePoint now{};

  const session::RequestResult own = model.request_card_refresh(1, now);
  QCOMPARE(rows(), QStringList{"1-1"});
  const session::RequestResult all = model.request_refresh_all(now + 10ms);
  // One signal spans all three rows, including row 1, which was already refreshing.
  QCOMPARE(rows(), QStringList{"0-2"});
  // A refused request changes nothing and signals nothing.
  static_cast<void>(model.request_card_refresh(1, now));
  QCOMPARE(rows(), QStringList{});
  QCOMPARE(summary.count(), 2);

  // Row 1 is still covered by the refresh-all, yet taking its own answer signals that row.
  QVERIFY(model.answer(std::get<session::Request>(own).ticket, success(), now + 20ms));
  QCOMPARE(rows(), QStringList{"1-1"});
  // The refresh-all's deadline comes: every row.
  QCOMPARE(model.expire(now + 109ms), std::size_t{0});
  QCOMPARE(rows(), QStringList{});
  // The refresh-all was asked for at 10 ms, so it is due at 110 and not at 109. The count is one
  // request, though three rows change.
  QCOMPARE(model.expire(now + 110ms), std::size_t{1});
  QCOMPARE(rows(), QStringList{"0-2"});
  QVERIFY(!model.answer(std::get<session::Request>(all).ticket, success(), now + 120ms));
  QCOMPARE(rows(), QStringList{});
  // Two accepted requests, one accepted answer and one expiry make four; the refused request and
  // the late answer add nothing.
  QCOMPARE(summary.count(), 4);
}

void CardListModelTest::onlyACardsOwnRequestCanBeCancelled() {
  CardListModel model(kTwoCards, 100ms);
  const QAbstractItemModelTester checked(&model, kFatal);
  const session::TimePoint now{};
  static_cast<void>(model.request_refresh_all(now));
  // r-1 refreshes, but only as part of the refresh-all: its own Cancel has nothing to end.
  QVERIFY(!model.is_cancellable(0));
  QVERIFY(!model.index(0).data(CardListModel::CancellableRole).toBool());
  QVERIFY(!model.cancel_card_refresh(0));
  QVERIFY(model.cancel_refresh_all());

  static_cast<void>(model.request_card_refresh(0, now));
  QVERIFY(model.is_cancellable(0));
  QVERIFY(model.index(0).data(CardListModel::CancellableRole).toBool());
  QVERIFY(!model.is_cancellable(1));
  // Rows just outside the two cards must answer false as well.
  QVERIFY(!model.is_cancellable(-1));
  QVERIFY(!model.is_cancellable(2));
  QVERIFY(model.cancel_card_refresh(0));
  QVERIFY(!model.is_cancellable(0));
  QVERIFY(!model.cancel_card_refresh(0));
  // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
  // further macro arguments.
  QCOMPARE(shown(model), (QStringList{"r-1 Idle", "r-2 Idle"}));
}

void CardListModelTest::lastRefreshedIsTheWallTimeOfTheSuccess() {
  // The long timeout keeps deadlines out of this test: each request is answered one second after
  // it was made.
  CardListModel model(kTwoCards, 1h);
  const QAbstractItemModelTester checked(&model, kFatal);
  // Setting the answer an hour back tells the time passed to the model apart from the moment of
  // the call, which would give an age near zero.
  const session::TimePoint answered = session::Clock::now() - 1h;
  const auto request = [&](int row) {
    // std::get throws if the request was refused, so a ticket is returned only for an accepted
    // one.
    return std::get<session::Request>(model.request_card_refresh(row, answered - 1s)).ticket;
  };
  QVERIFY(model.answer(request(0), success(), answered));
  refresh::RefreshOutcome failure;
  failure.succeeded = false;
  failure.error = "down";
  QVERIFY(model.answer(request(1), failure, answered));

  const QDateTime when = model.index(0).data(CardListModel::LastRefreshedRole).toDateTime();
  QVERIFY(when.isValid());
  // An hour ago on the wall clock, give or take the time this test takes.
  const qint64 age = when.secsTo(QDateTime::currentDateTime());
  // One hour is 3600 seconds, with ten seconds allowed either way.
  QVERIFY2(age >= 3590 && age <= 3610, qPrintable(QString::number(age)));
  // A card that has only failed has no time of success, which reads as an invalid QDateTime.
  QVERIFY(!model.index(1).data(CardListModel::LastRefreshedRole).toDateTime().isValid());
}

}  // namespace desktop_dashboard

// The guiless main creates a QCoreApplication, so the test needs no display; it uses the model
// without any view.
QTEST_GUILESS_MAIN(desktop_dashboard::CardListModelTest)
#include "card_list_model_test.moc"
