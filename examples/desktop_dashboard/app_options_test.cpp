// The command line as the application reads it: what each option sets, and what a wrong command
// line exits with. (The program's own runs with no display are CTest tests beside this one.)
#include <QTest>
#include <variant>

#include "app_options.h"

namespace desktop_dashboard {

// Checks the options without starting the application itself. Qt Test runs the private slots as
// tests, finding them through the meta-object; a slot ending in _data is not a test but fills the
// table for the slot of the same name, which then runs once per row.
class AppOptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void optionsSetTheirFields();
  void wrongCommandLinesExitWithTheUsageStatus_data();
  void wrongCommandLinesExitWithTheUsageStatus();
  void cardSetupFollowsTheOptions();
  void qtsOwnArgumentsAreLeftToQt_data();
  void qtsOwnArgumentsAreLeftToQt();
  void helpNamesTheProgram();
};

// Gives every option that sets a field in one command line, with values that differ from the
// defaults and ids that differ between the lists, so a field left unset or filled from the wrong
// option shows up.
void AppOptionsTest::optionsSetTheirFields() {
  const auto parsed = parse_app_options({QStringLiteral("desktop_dashboard"),
                                         QStringLiteral("--cards"),
                                         QStringLiteral("10000"),
                                         QStringLiteral("--delay-ms"),
                                         QStringLiteral("5000"),
                                         QStringLiteral("--fail"),
                                         QStringLiteral("r-3"),
                                         QStringLiteral("--fail"),
                                         QStringLiteral("r-4"),
                                         QStringLiteral("--fail-once"),
                                         QStringLiteral("r-5"),
                                         QStringLiteral("--fail-all"),
                                         QStringLiteral("--hang"),
                                         QStringLiteral("r-6"),
                                         QStringLiteral("--hang-hard"),
                                         QStringLiteral("r-1"),
                                         QStringLiteral("--timeout-ms"),
                                         QStringLiteral("250"),
                                         QStringLiteral("--no-control"),
                                         QStringLiteral("r-2"),
                                         QStringLiteral("--icon"),
                                         QStringLiteral("r-7"),
                                         QStringLiteral("--log"),
                                         QStringLiteral("--screenshot"),
                                         QStringLiteral("out.png")});
  // get_if gives null when the parse ended in an ExitNow; QVERIFY then returns from the test
  // before the pointer is used.
  const auto* options = std::get_if<AppOptions>(&parsed);
  QVERIFY(options != nullptr);
  QCOMPARE(options->cards, 10000);
  QCOMPARE(options->delay.count(), 5000);
  // --fail was given twice and both ids are kept in order. The extra parentheses stop the macro
  // from splitting its arguments at the comma inside the braces.
  QCOMPARE(options->unreachable, (std::vector<std::string>{"r-3", "r-4"}));
  QCOMPARE(options->unreachable_once, std::vector<std::string>{"r-5"});
  QVERIFY(options->service_down);
  QCOMPARE(options->hanging, std::vector<std::string>{"r-6"});
  QCOMPARE(options->hanging_hard, std::vector<std::string>{"r-1"});
  QCOMPARE(options->timeout.count(), 250);
  QCOMPARE(options->without_control, std::vector<std::string>{"r-2"});
  QCOMPARE(options->icon_control, std::vector<std::string>{"r-7"});
  QVERIFY(options->log);
  QCOMPARE(options->screenshot, QStringLiteral("out.png"));

  // With the program's name alone, the numbers come from the parser's default strings.
  const auto defaults = parse_app_options({QStringLiteral("desktop_dashboard")});
  QVERIFY(std::holds_alternative<AppOptions>(defaults));
  QCOMPARE(std::get<AppOptions>(defaults).cards, 6);
  QCOMPARE(std::get<AppOptions>(defaults).delay.count(), 500);
  QVERIFY(std::get<AppOptions>(defaults).screenshot.isEmpty());
  QCOMPARE(std::get<AppOptions>(defaults).timeout.count(), 30000);
  QVERIFY(std::get<AppOptions>(defaults).hanging.empty());
  QVERIFY(std::get<AppOptions>(defaults).hanging_hard.empty());
}

// Each row gives the arguments after the program's name and a piece of the message expected for
// them.
void AppOptionsTest::wrongCommandLinesExitWithTheUsageStatus_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("says");
  QTest::newRow("no cards") << QStringList{"--cards", "0"} << "--cards needs a number";
  // One above kMaxCards, as the row before is one below the lowest count allowed.
  QTest::newRow("too many cards") << QStringList{"--cards", "100001"} << "--cards needs a number";
  QTest::newRow("cards not a number") << QStringList{"--cards", "six"} << "--cards needs a number";
  // The parser takes "-1" as the option's value in spite of its dash, so the range check is what
  // refuses it.
  QTest::newRow("negative delay") << QStringList{"--delay-ms", "-1"} << "--delay-ms needs";
  QTest::newRow("no timeout") << QStringList{"--timeout-ms", "0"} << "--timeout-ms needs";
  QTest::newRow("timeout not a number")
      << QStringList{"--timeout-ms", "soon"} << "--timeout-ms needs";
  // This wording is the parser's own error text, not one from app_options.cpp.
  QTest::newRow("missing value") << QStringList{"--fail"} << "Missing value after '--fail'";
  QTest::newRow("screenshot of one card")
      << QStringList{"--cards", "1", "--screenshot", "x.png"} << "at least 2 cards";
}

void AppOptionsTest::wrongCommandLinesExitWithTheUsageStatus() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, says);
  // The first argument is taken as the program's name, so without this "--cards" would not be read
  // as an option.
  arguments.prepend(QStringLiteral("desktop_dashboard"));
  const auto parsed = parse_app_options(arguments);
  const auto* exit_now = std::get_if<ExitNow>(&parsed);
  QVERIFY(exit_now != nullptr);
  QCOMPARE(exit_now->status, kExitUsage);
  QVERIFY(exit_now->to_stderr);
  QVERIFY2(exit_now->text.contains(says), qPrintable(exit_now->text));
}

// Fills AppOptions directly, so only the expansion into cards is tested, not the parsing.
void AppOptionsTest::cardSetupFollowsTheOptions() {
  AppOptions options;
  options.cards = 4;
  // By default every card has the same control, whatever its place.
  for (const session::CardSetup& card : card_setup(options)) {
    QCOMPARE(card.control, dashboard::RefreshControl::Button);
  }
  // Ids count from 1 and the vector from 0: r-3 is setup[2] and r-4 is setup[3].
  options.without_control = {"r-3"};
  options.icon_control = {"r-4"};
  const std::vector<session::CardSetup> setup = card_setup(options);
  QCOMPARE(setup.size(), std::size_t{4});
  QCOMPARE(setup[0].recipient_id, std::string("r-1"));
  QCOMPARE(setup[3].recipient_id, std::string("r-4"));
  QCOMPARE(setup[0].control, dashboard::RefreshControl::Button);
  QCOMPARE(setup[1].control, dashboard::RefreshControl::Button);
  QCOMPARE(setup[2].control, dashboard::RefreshControl::None);
  QCOMPARE(setup[3].control, dashboard::RefreshControl::Icon);
}

void AppOptionsTest::qtsOwnArgumentsAreLeftToQt_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("kept");
  QTest::newRow("a style and a platform, with their values")
      << QStringList{"-style", "fusion", "--cards", "3", "-platform", "offscreen"}
      << QStringList{"--cards", "3"};
  // The = form must not swallow the next argument: if it did, "--platform" would be skipped and
  // "xcb" left over.
  QTest::newRow("two dashes, and a value after =")
      << QStringList{"--style=fusion", "--platform", "xcb", "--log"} << QStringList{"--log"};
  // A flag has no value, so the "--fail" right after -reverse has to stay.
  QTest::newRow("flags") << QStringList{"-reverse", "--fail", "r-1", "-widgetcount"}
                         << QStringList{"--fail", "r-1"};
  // ":1" and "800x600" carry no dash; left behind, they would reach the parser as positional
  // arguments.
  QTest::newRow("X11's display and geometry")
      << QStringList{"-display", ":1", "-geometry", "800x600", "--fail-all"}
      << QStringList{"--fail-all"};
  // Qt takes its options wherever they stand in argv, so the parser never sees them either.
  QTest::newRow("where an option's value would be")
      << QStringList{"--fail", "-reverse"} << QStringList{"--fail"};
  QTest::newRow("after --, nothing is Qt's")
      << QStringList{"--", "-reverse"} << QStringList{"--", "-reverse"};
  // Names are compared whole: "styles" is not "style".
  QTest::newRow("an option of our own is not taken for Qt's")
      << QStringList{"--bogus", "-styles"} << QStringList{"--bogus", "-styles"};
}

void AppOptionsTest::qtsOwnArgumentsAreLeftToQt() {
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, kept);
  // Both lists get the name, since the filter keeps the first argument whatever it is.
  arguments.prepend(QStringLiteral("desktop_dashboard"));
  kept.prepend(QStringLiteral("desktop_dashboard"));
  QCOMPARE(without_qt_arguments(arguments), kept);
}

// Neither the path nor Qt's -style may disturb --help: the directory is cut from the name, and
// "-style fusion" is removed before the parser could reject it.
void AppOptionsTest::helpNamesTheProgram() {
  const auto parsed =
      parse_app_options({QStringLiteral("/some/where/desktop_dashboard"), QStringLiteral("-style"),
                         QStringLiteral("fusion"), QStringLiteral("--help")});
  const auto* exit_now = std::get_if<ExitNow>(&parsed);
  QVERIFY(exit_now != nullptr);
  QCOMPARE(exit_now->status, kExitSuccess);
  QVERIFY2(exit_now->text.startsWith(QStringLiteral("Usage: desktop_dashboard [options]\n")),
           qPrintable(exit_now->text));
  // The description mentions Qt's options, which the parser itself does not know.
  QVERIFY(exit_now->text.contains(QStringLiteral("-reverse")));
}

}  // namespace desktop_dashboard

// Creates a QCoreApplication only, so the tests run with no display.
QTEST_GUILESS_MAIN(desktop_dashboard::AppOptionsTest)
#include "app_options_test.moc"
