// Cards that come and go in the window's models: a card added while requests are in flight, a card
// removed with its own request in flight and its removal undone, and the filter's rows as the
// cards under it change. Both models run under QAbstractItemModelTester.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <optional>
#include <variant>
#include <vector>

#include "card_filter_model.h"
#include "card_list_model.h"
#include "dashboard/card_view_state.h"
#include "refresh/refresh.h"
#include "session/refresh_session.h"

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

const session::TimePoint kStart = session::TimePoint{} + 1h;

refresh::RefreshOutcome failure(const char* message) {
  refresh::RefreshOutcome outcome;
  outcome.error = message;
  return outcome;
}

session::Ticket ticket_of(const session::RequestResult& result) {
  return std::get<session::Request>(result).ticket;
}

QStringList ids(const QAbstractItemModel& model) {
  QStringList result;
  for (int row = 0; row < model.rowCount(); ++row) {
    result << model.index(row, 0).data(CardListModel::RecipientIdRole).toString();
  }
  return result;
}

dashboard::RefreshState state(const CardListModel& model, int row) {
  return static_cast<dashboard::RefreshState>(
      model.index(row).data(CardListModel::StateRole).toInt());
}

}  // namespace

class CardListModelCardsTest : public QObject {
  Q_OBJECT

 private slots:
  void aCardAddedWhileARefreshAllIsInFlightIsLeftAloneByIt();
  void aRemovedCardsAnswerIsDroppedAndItsRemovalCanBeUndone();
  void theFilterShowsTheCardsThatComeAndGo();
  void aSortedFilterPlacesTheCardsThatComeAndGo();
  void everyRequestThatEndsIsToldForItsCallToBeCalledOff();
};

void CardListModelCardsTest::aCardAddedWhileARefreshAllIsInFlightIsLeftAloneByIt() {
  CardListModel model(std::vector<session::CardSetup>{{"r-1"}, {"r-2"}}, 30s);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  const session::Ticket all = ticket_of(model.request_refresh_all(kStart));
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QVERIFY(model.add_card({"r-3", dashboard::RefreshControl::Icon}));
  QVERIFY(!model.add_card({"r-2"}));
  QCOMPARE(inserted.count(), 1);
  QCOMPARE(inserted.at(0).at(1).toInt(), 2);
  QCOMPARE(ids(model), (QStringList{"r-1", "r-2", "r-3"}));
  QCOMPARE(state(model, 2), dashboard::RefreshState::Idle);
  QVERIFY(model.answer(all, failure("all down"), kStart + 1s));
  QCOMPARE(state(model, 1), dashboard::RefreshState::Error);
  QCOMPARE(state(model, 2), dashboard::RefreshState::Idle);
  QCOMPARE(model.session().failed_count(), 2U);
}

void CardListModelCardsTest::aRemovedCardsAnswerIsDroppedAndItsRemovalCanBeUndone() {
  CardListModel model(std::vector<session::CardSetup>{{"r-1"}, {"r-2"}, {"r-3"}}, 30s);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  const session::Ticket own = ticket_of(model.request_card_refresh(1, kStart));
  QVERIFY(!model.removed_card());
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QVERIFY(model.remove_card(1));
  QVERIFY(!model.remove_card(5));
  QCOMPARE(removed.count(), 1);
  QCOMPARE(ids(model), (QStringList{"r-1", "r-3"}));
  QCOMPARE(model.removed_card().value_or(QString()), QStringLiteral("r-2"));
  QVERIFY(!model.answer(own, failure("late"), kStart + 1s));
  QCOMPARE(model.session().refreshing_count(), 0U);

  QVERIFY(model.undo_removal());
  // Back where it was.
  QCOMPARE(ids(model), (QStringList{"r-1", "r-2", "r-3"}));
  QCOMPARE(state(model, 1), dashboard::RefreshState::Idle);
  QVERIFY(!model.removed_card());
  QVERIFY2(!model.undo_removal(), "nothing more to bring back");

  // A card of the removed one's id added meanwhile keeps the undo from making a second one.
  QVERIFY(model.remove_card(0));
  QVERIFY(model.add_card({"r-1"}));
  QVERIFY(!model.undo_removal());
  QCOMPARE(ids(model), (QStringList{"r-2", "r-3", "r-1"}));
}

void CardListModelCardsTest::theFilterShowsTheCardsThatComeAndGo() {
  CardListModel model(std::vector<session::CardSetup>{{"r-1"}, {"r-2"}, {"x-3"}}, 30s);
  CardFilterModel filter(model);
  QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
  filter.set_text("r-");
  QCOMPARE(ids(filter), (QStringList{"r-1", "r-2"}));
  QVERIFY(model.add_card({"x-4"}));
  QVERIFY(model.add_card({"r-5"}));
  QCOMPARE(ids(filter), (QStringList{"r-1", "r-2", "r-5"}));
  QVERIFY(model.remove_card(0));
  QCOMPARE(ids(filter), (QStringList{"r-2", "r-5"}));
  QVERIFY(model.remove_card(1));  // x-3, which the filter does not show
  QCOMPARE(ids(filter), (QStringList{"r-2", "r-5"}));
  QVERIFY(model.undo_removal());
  QVERIFY(model.remove_card(3));  // r-5
  QCOMPARE(ids(filter), (QStringList{"r-2"}));
  filter.set_text(QString());
  QCOMPARE(ids(filter), (QStringList{"r-2", "x-3", "x-4"}));
  QCOMPARE(filter.mapToSource(filter.index(2, 0)).row(), 2);
}

// Sorted, the filter's rows are not in the cards' order: a new card goes where its id sorts, and a
// removed one leaves from wherever it stands, with the ids the filter matches kept in step.
void CardListModelCardsTest::aSortedFilterPlacesTheCardsThatComeAndGo() {
  CardListModel model(std::vector<session::CardSetup>{{"r-3"}, {"r-10"}, {"r-2"}}, 30s);
  CardFilterModel filter(model);
  QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
  filter.set_sort_order(CardFilterModel::SortOrder::ById);
  QCOMPARE(ids(filter), (QStringList{"r-2", "r-3", "r-10"}));
  QVERIFY(model.add_card({"r-1"}));
  QCOMPARE(ids(filter), (QStringList{"r-1", "r-2", "r-3", "r-10"}));
  QVERIFY(model.remove_card(0));  // r-3, the second row here
  QCOMPARE(ids(filter), (QStringList{"r-1", "r-2", "r-10"}));
  QCOMPARE(filter.mapToSource(filter.index(0, 0)).row(), 2);
  // The ids of the cards that moved are the ones matched.
  filter.set_text("r-1");
  QCOMPARE(ids(filter), (QStringList{"r-1", "r-10"}));
  QVERIFY(model.remove_card(1));  // r-2, which the filter does not show
  QCOMPARE(ids(filter), (QStringList{"r-1", "r-10"}));
  QVERIFY(model.undo_removal());
  filter.set_text(QString());
  QCOMPARE(ids(filter), (QStringList{"r-1", "r-2", "r-10"}));
}

// The window calls off exactly the calls of the requests the model says ended: whatever ends a
// request says so, once, with its ticket (a removed card's own request too, which the session
// does not report), and a card removed with nothing in flight says nothing.
void CardListModelCardsTest::everyRequestThatEndsIsToldForItsCallToBeCalledOff() {
  CardListModel model(std::vector<session::CardSetup>{{"r-1"}, {"r-2"}, {"r-3"}, {"r-4"}}, 30s);
  std::vector<session::Ticket> ended;
  connect(&model, &CardListModel::requests_ended, &model,
          [&ended](const session::Changes& changes) {
            for (const session::EndedRequest& request : changes.ended)
              ended.push_back(request.ticket);
          });
  std::vector<session::Ticket> dropped;
  connect(&model, &CardListModel::request_dropped, &model,
          [&dropped](session::Ticket ticket) { dropped.push_back(ticket); });
  const session::Ticket expiring = ticket_of(model.request_card_refresh(0, kStart));
  const session::Ticket cancelled = ticket_of(model.request_card_refresh(1, kStart + 1s));
  const session::Ticket removed = ticket_of(model.request_card_refresh(2, kStart + 1s));
  const session::Ticket all = ticket_of(model.request_refresh_all(kStart + 1s));

  QCOMPARE(model.expire(kStart + 30s), std::size_t{1});
  QVERIFY(model.cancel_card_refresh(1));
  QVERIFY(model.remove_card(2));
  QVERIFY(model.remove_card(2));  // r-4: nothing of its own in flight
  QVERIFY(model.cancel_refresh_all());
  QCOMPARE(ended, (std::vector<session::Ticket>{expiring, cancelled, all}));
  QCOMPARE(dropped, std::vector<session::Ticket>{removed});
  QCOMPARE(model.session().in_flight_count(), std::size_t{0});
}

}  // namespace desktop_dashboard

QTEST_GUILESS_MAIN(desktop_dashboard::CardListModelCardsTest)
#include "card_list_model_cards_test.moc"
