// The window under a German locale, as the program starts it: the translation that the locale
// chooses is installed before the window is made. CTest runs this with LC_ALL and LANGUAGE set to
// German; the English fallback is loaded here with an explicit locale.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "card_list_model.h"
#include "dashboard/card_view_state.h"
#include "dashboard_window.h"
#include "delayed_backend.h"
#include "numbered_cards.h"
#include "refresh_runner.h"
#include "relative_time.h"
#include "session/refresh_session.h"
#include "shown_dashboard.h"
#include "translation.h"

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

// A translation installed for its lifetime: made before the window, gone after it.
class InstalledTranslation {
 public:
  // translator_ is declared before loaded_, so it is already built when load_translation fills it;
  // the result is kept for the test to check.
  explicit InstalledTranslation(const QLocale& locale)
      : loaded_(load_translation(translator_, locale)) {
    QApplication::installTranslator(&translator_);
  }
  // The application holds the address of translator_, so the object must stay where it was made.
  InstalledTranslation(const InstalledTranslation&) = delete;
  InstalledTranslation& operator=(const InstalledTranslation&) = delete;
  InstalledTranslation(InstalledTranslation&&) = delete;
  InstalledTranslation& operator=(InstalledTranslation&&) = delete;
  ~InstalledTranslation() { QApplication::removeTranslator(&translator_); }

  bool loaded() const { return loaded_; }

 private:
  QTranslator translator_;
  bool loaded_;
};

// The shown dashboard of the window tests, with `locale`'s translation installed first.
class TranslatedDashboard {
 public:
  // With a delay of 0 ms the answers come at once unless a test holds them; `options` also lets a
  // test name recipients whose refresh fails.
  TranslatedDashboard(const QLocale& locale, int card_count,
                      DelayedRefreshBackend::Options options = {.delay = 0ms})
      : translation_(locale), shown_(std::move(options), numbered_cards(card_count)) {}

  bool loaded() const { return translation_.loaded(); }
  DashboardWindow& window() { return *shown_.window(); }
  ShownDashboard& shown() { return shown_; }
  QString summary() { return shown_.find<QLabel>("summary")->text(); }
  CardListModel& model() { return shown_.model(); }

 private:
  // The order of these two members matters: the translation is built first, so the window's
  // strings are looked up with it installed, and it is destroyed last, after the window.
  InstalledTranslation translation_;
  ShownDashboard shown_;
};

// The titles in menu bar order, with the & that marks each shortcut letter, so a comparison covers
// the shortcuts too.
QStringList menu_titles(const DashboardWindow& window) {
  QStringList titles;
  for (const QAction* action : window.menuBar()->actions()) titles << action->text();
  return titles;
}

}  // namespace

// Qt Test runs the private slots one after another, initTestCase first, and a slot whose name ends
// in _data fills the table of rows for the slot named without it. The slots that need a window
// each build their own TranslatedDashboard, so cards and held answers do not carry over from one
// to the next.
class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The tests below take their language from the default locale; a failure here stops the run
    // before they report one wrong string after another.
    QCOMPARE(QLocale().language(), QLocale::German);
    QVERIFY(settings_dir_.isValid());
    prepare_window_tests(settings_dir_);
  }

  void german_window_strings() {
    // r-2 is set up to fail, so that the refresh further down brings its card to the error state.
    TranslatedDashboard dashboard(QLocale(), 6, {.delay = 0ms, .unreachable = {"r-2"}});
    QVERIFY(dashboard.loaded());
    DashboardWindow& window = dashboard.window();
    QCOMPARE(window.windowTitle(), QStringLiteral("Desktop-Dashboard"));
    QCOMPARE(menu_titles(window),
             (QStringList{QStringLiteral("&Dashboard"), QStringLiteral("&Ansicht"),
                          QStringLiteral("&Hilfe")}));
    QCOMPARE(window.findChild<QAction*>(QStringLiteral("refresh-all"))->text(),
             QStringLiteral("&Alle aktualisieren"));
    QCOMPARE(window.findChild<QAction*>(QStringLiteral("refresh-failed"))->text(),
             QStringLiteral("&Fehlgeschlagene Karten aktualisieren"));
    QCOMPARE(window.findChild<QAction*>(QStringLiteral("undo-dismiss"))->text(),
             QStringLiteral("Ausblenden &rückgängig machen"));
    const QModelIndex first = dashboard.model().index_of("r-1");
    // What a screen reader says of a card.
    QCOMPARE(first.data(Qt::AccessibleTextRole).toString(), QStringLiteral("r-1: Bereit"));
    QCOMPARE(first.data(Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("Leertaste aktualisiert r-1"));
    QCOMPARE(dashboard.summary(),
             QStringLiteral("6 Karten · 0 werden aktualisiert · 0 fehlgeschlagen · "
                            "letzte Gesamtaktualisierung: nie"));

    window.refresh_card("r-2");
    // The answer comes through the runner, after refresh_card has returned, so the summary is
    // polled until the failure is counted. The last part still says "nie", as refreshing a single
    // card is not a refresh of all.
    QTRY_COMPARE(dashboard.summary(),
                 QStringLiteral("6 Karten · 0 werden aktualisiert · 1 fehlgeschlagen · "
                                "letzte Gesamtaktualisierung: nie"));
    const QString failed =
        dashboard.model().index_of("r-2").data(Qt::AccessibleTextRole).toString();
    // Only the id and the state are compared; what follows the comma is left open, and the whole
    // text is printed on a failure.
    QVERIFY2(failed.startsWith(QStringLiteral("r-2: Fehler, ")), qPrintable(failed));
    // The filter: its field, what it says when empty, and the state choice's items.
    const auto* field = window.findChild<QLineEdit*>(QStringLiteral("filter-text"));
    QVERIFY(field != nullptr);
    QCOMPARE(field->accessibleName(), QStringLiteral("Karten filtern"));
    QCOMPARE(field->placeholderText(), QStringLiteral("Nach Kennung oder Meldung filtern"));
    const auto* choice = window.findChild<QComboBox*>(QStringLiteral("state-choice"));
    QVERIFY(choice != nullptr);
    QCOMPARE(choice->accessibleName(), QStringLiteral("Angezeigte Karten"));
    QStringList items;
    for (int i = 0; i < choice->count(); ++i) items << choice->itemText(i);
    QCOMPARE(items,
             (QStringList{QStringLiteral("Alle Karten"), QStringLiteral("Fehlgeschlagene Karten"),
                          QStringLiteral("Karten in Aktualisierung")}));
  }

  // Adding a card, its refusals, and a removal's notice, in German.
  void german_add_and_remove_strings() {
    TranslatedDashboard dashboard(QLocale(), 6);
    DashboardWindow& window = dashboard.window();
    QCOMPARE(window.findChild<QAction*>(QStringLiteral("add-card"))->text(),
             QStringLiteral("Karte &hinzufügen …"));
    QCOMPARE(window.findChild<QAction*>(QStringLiteral("remove-card"))->text(),
             QStringLiteral("Karte en&tfernen"));
    QCOMPARE(window.findChild<QAction*>(QStringLiteral("undo-removal"))->text(),
             QStringLiteral("Entfernen rückgängig &machen"));
    QString reason;
    // An id of a single space is refused, and so is r-2 below, which the six numbered cards
    // already include; each refusal puts its own sentence in `reason`.
    QVERIFY(!window.add_card(QStringLiteral(" "), reason));
    QCOMPARE(reason, QStringLiteral("Eine Karte braucht eine Empfängerkennung."));
    QVERIFY(!window.add_card(QStringLiteral("r-2"), reason));
    QCOMPARE(reason, QStringLiteral("Das Dashboard hat schon eine Karte für r-2."));
    // trigger() returns while the dialog is open, which is why the dialog can be looked up and
    // read on the next lines.
    window.findChild<QAction*>(QStringLiteral("add-card"))->trigger();
    auto* dialog = window.findChild<QDialog*>(QStringLiteral("add-card-dialog"));
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Karte hinzufügen"));
    QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("add-card-cancel"))->text(),
             QStringLiteral("Abbrechen"));
    // Closes the dialog without adding a card, so there are still six when the removal starts.
    dialog->reject();

    auto* view = window.findChild<QWidget*>(QStringLiteral("cards"));
    view->setFocus();
    // The current card is r-1, as the notice's name shows; taking it from six leaves the five that
    // the summary is checked for at the end.
    QVERIFY(window.remove_current_card());
    auto* notice = window.findChild<QFrame*>(QStringLiteral("removal-notice"));
    QCOMPARE(notice->accessibleName(), QStringLiteral("r-1 entfernt"));
    QCOMPARE(notice->findChild<QPushButton*>(QStringLiteral("removal-undo"))->text(),
             QStringLiteral("&Rückgängig"));
    QVERIFY2(dashboard.summary().startsWith(QStringLiteral("5 Karten · ")),
             qPrintable(dashboard.summary()));
  }

  // German has a singular and a plural, and groups thousands with a dot.
  void german_card_count_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("words");
    // The separator after the noun is part of the expected words: without it, "1 Karte" would also
    // match the start of "1 Karten".
    QTest::newRow("one") << 1 << QStringLiteral("1 Karte · ");
    QTest::newRow("two") << 2 << QStringLiteral("2 Karten · ");
    QTest::newRow("ten thousand") << 10'000 << QStringLiteral("10.000 Karten · ");
  }
  void german_card_count() {
    // QFETCH finds a column by the variable's name and type, so both have to match addColumn in
    // the _data slot.
    QFETCH(int, count);
    QFETCH(QString, words);
    TranslatedDashboard dashboard(QLocale(), count);
    QVERIFY2(dashboard.summary().startsWith(words), qPrintable(dashboard.summary()));
  }

  // "1 wird aktualisiert", "2 werden aktualisiert".
  void german_refreshing_count() {
    TranslatedDashboard dashboard(QLocale(), 6);
    // Must come before the refreshes: with no delay, an answer could otherwise arrive before the
    // summary is read. The dashboard's destructor lets the held answers go.
    dashboard.shown().backend().hold_answers();
    dashboard.window().refresh_card("r-1");
    QVERIFY2(dashboard.summary().startsWith(QStringLiteral("6 Karten · 1 wird aktualisiert · ")),
             qPrintable(dashboard.summary()));
    // r-1 is still waiting for its answer, so the count goes from 1 to 2 and the verb from "wird"
    // to "werden". The summary is read without polling, so it has to be up to date when
    // refresh_card returns.
    dashboard.window().refresh_card("r-2");
    QVERIFY2(dashboard.summary().startsWith(QStringLiteral("6 Karten · 2 werden aktualisiert · ")),
             qPrintable(dashboard.summary()));
  }

  // The state choice shows each German item whole.
  void german_state_choice_shows_its_whole_item() {
    TranslatedDashboard dashboard(QLocale(), 6);
    // A set size keeps the outcome from depending on the window's default one, and the wait below
    // lets the window appear before anything is measured.
    dashboard.window().resize(600, 500);
    QVERIFY(QTest::qWaitForWindowExposed(&dashboard.window()));
    auto* choice = dashboard.window().findChild<QComboBox*>(QStringLiteral("state-choice"));
    // Where the choice draws its current item's text, as it is laid out now.
    const auto field = [choice] {
      // Built anew on each call, because initFrom copies the widget's present size and font, and
      // the layout may change between two polls.
      QStyleOptionComboBox option;
      option.initFrom(choice);
      return choice->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                             QStyle::SC_ComboBoxEditField, choice);
    };
    for (int item = 0; item < choice->count(); ++item) {
      choice->setCurrentIndex(item);
      // A new item may lead to a new layout that is done only once the event loop runs, so the
      // width is polled. A failure names the item and both widths, as in "Alle Karten: 60 px for
      // 72 px of text".
      QTRY_VERIFY2(
          field().width() >= choice->fontMetrics().horizontalAdvance(choice->currentText()),
          qPrintable(QStringLiteral("%1: %2 px for %3 px of text")
                         .arg(choice->currentText())
                         .arg(field().width())
                         .arg(choice->fontMetrics().horizontalAdvance(choice->currentText()))));
    }
  }

  void german_relative_time() {
    // relative_time needs no window, so the translator is installed directly and taken out again
    // at the end.
    QTranslator translator;
    QVERIFY(load_translation(translator, QLocale()));
    QApplication::installTranslator(&translator);
    // One `now` serves both as the base and as the point of view, so the differences are exact
    // however slowly the test runs: 10 s is under a minute, 300 / 60 = 5 minutes, and 10'800 / 60
    // / 60 = 3 hours.
    const QDateTime now = QDateTime::currentDateTime();
    QCOMPARE(relative_time(now.addSecs(-10), now), QStringLiteral("gerade eben"));
    QCOMPARE(relative_time(now.addSecs(-300), now), QStringLiteral("vor 5 Min."));
    QCOMPARE(relative_time(now.addSecs(-10'800), now), QStringLiteral("vor 3 Std."));
    QApplication::removeTranslator(&translator);
  }

  // A locale with no translation of its own gets the English plurals, not "1 cards".
  void untranslated_locale_falls_back_to_english_plurals_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("words");
    // The words run on past the noun, so "1 cards" cannot pass for "1 card".
    QTest::newRow("one") << 1 << QStringLiteral("1 card · 0 refreshing");
    QTest::newRow("two") << 2 << QStringLiteral("2 cards · 0 refreshing");
  }
  void untranslated_locale_falls_back_to_english_plurals() {
    QFETCH(int, count);
    QFETCH(QString, words);
    // load_translation looks for French first and then loads the English file by name. The default
    // locale stays German; only the choice of translation is French.
    TranslatedDashboard dashboard(QLocale(QLocale::French, QLocale::France), count);
    // Loading the fallback counts as loaded, so this tells a missing English file apart from a
    // wrong plural.
    QVERIFY(dashboard.loaded());
    QVERIFY2(dashboard.summary().startsWith(words), qPrintable(dashboard.summary()));
  }

  // moc needs the slots in a section of their own; this one holds the fixture's data.
 private:  // NOLINT(readability-redundant-access-specifiers)
  // Belongs to the test object, so the directory outlasts every slot that writes settings; its
  // destructor then removes it.
  QTemporaryDir settings_dir_;
};

}  // namespace desktop_dashboard

// The generated main makes the application object before the test. The .moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(desktop_dashboard::TranslationTest)
#include "translation_test.moc"
