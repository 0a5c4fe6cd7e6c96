/*
 * Turns the command line into either settings the application can run with or a text and status to
 * exit with; nothing here prints or exits. The arguments first lose the options Qt takes for
 * itself, then go through Qt's parser, and then the numbers are checked against their ranges. The
 * first problem found ends the parse with a usage error. The settings are later expanded into one
 * setup entry per card, while the layout direction is a separate step that needs the application
 * object.
 */
#include "app_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <algorithm>
#include <utility>

namespace desktop_dashboard {

namespace {

// The static translate() works without an application object and gives back the source text when
// no translation is found, so errors can be built before one exists.
QString tr(const char* text) { return QCoreApplication::translate("AppOptions", text); }

std::vector<std::string> to_ids(const QStringList& values) {
  std::vector<std::string> ids;
  ids.reserve(static_cast<std::size_t>(values.size()));
  for (const QString& value : values) ids.push_back(value.toStdString());
  return ids;
}

// The message comes without prefix or line end: "unexpected argument 'x'" becomes
// "desktop_dashboard: unexpected argument 'x'" and a line break, followed by the hint to use
// --help.
ExitNow usage_error(const QString& message) {
  return {kExitUsage,
          QStringLiteral("desktop_dashboard: %1\n").arg(message) +
              tr("Try 'desktop_dashboard --help' for more information.\n"),
          true};
}

}  // namespace

void follow_the_locales_direction() {
  // Left-to-right locales set nothing, so a direction mirrored by -reverse is not undone.
  if (QLocale().textDirection() == Qt::RightToLeft) {
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  }
}

// Copies the arguments in one pass and skips an option of Qt's together with its value: {prog,
// -style, fusion, --cards, 3} becomes {prog, --cards, 3}. An option of the application must not
// share a name with either list below, or it would be dropped before parsing.
QStringList without_qt_arguments(const QStringList& arguments) {
  // The options QGuiApplication and QApplication take for themselves (X11's among them), with one
  // dash or two; Qt reads them from argv, so they are left for it and only hidden from the parser.
  static const QStringList with_value = {QStringLiteral("platform"),
                                         QStringLiteral("platformpluginpath"),
                                         QStringLiteral("platformtheme"),
                                         QStringLiteral("plugin"),
                                         QStringLiteral("qwindowgeometry"),
                                         QStringLiteral("qwindowicon"),
                                         QStringLiteral("qwindowtitle"),
                                         QStringLiteral("session"),
                                         QStringLiteral("display"),
                                         QStringLiteral("geometry"),
                                         QStringLiteral("name"),
                                         QStringLiteral("title"),
                                         QStringLiteral("style"),
                                         QStringLiteral("stylesheet"),
                                         QStringLiteral("qmljsdebugger")};
  static const QStringList flags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                    QStringLiteral("nograb"), QStringLiteral("dograb")};
  QStringList kept;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QStringLiteral("--")) {
      // mid(i) takes the "--" itself too, so the parser still sees where the options end.
      kept << arguments.mid(i);
      break;
    }
    // Words without a dash are kept here, among them the values of the application's own options;
    // the separate value of a Qt option does not get this far, because its option has skipped it.
    if (i == 0 || !argument.startsWith(QLatin1Char('-'))) {
      kept << argument;
      continue;
    }
    // Reduces "--style=fusion" and "-style" alike to "style", the form the lists hold.
    QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (equals >= 0) name.truncate(equals);
    // A flag takes no value, so "-reverse=1" is not matched here and stays for the parser.
    if (flags.contains(name) && equals < 0) continue;
    if (with_value.contains(name)) {
      if (equals < 0) ++i;  // its value is the next argument
      continue;
    }
    kept << argument;
  }
  return kept;
}

// Numbers the cards from 1 and looks each id up in the option lists, so a listed id beyond the
// last card, such as r-9 when there are 6, has no effect.
std::vector<session::CardSetup> card_setup(const AppOptions& options) {
  std::vector<session::CardSetup> setup;
  setup.reserve(static_cast<std::size_t>(options.cards));
  for (int i = 1; i <= options.cards; ++i) {
    std::string recipient_id = "r-" + std::to_string(i);
    const auto named = [&](const std::vector<std::string>& ids) {
      return std::find(ids.begin(), ids.end(), recipient_id) != ids.end();
    };
    dashboard::RefreshControl control = named(options.icon_control)
                                            ? dashboard::RefreshControl::Icon
                                            : dashboard::RefreshControl::Button;
    // Checked last, so a card named by both --icon and --no-control ends with no control.
    if (std::find(options.without_control.begin(), options.without_control.end(), recipient_id) !=
        options.without_control.end()) {
      control = dashboard::RefreshControl::None;
    }
    setup.push_back({std::move(recipient_id), control});
  }
  return setup;
}

// Answers in a fixed order: a parse error first, then --help, --version, stray arguments, and last
// the values. So "--cards 0 --help" prints the help with status 0, while an unknown option beside
// --help is a usage error.
std::variant<AppOptions, ExitNow> parse_app_options(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      tr("A dashboard of recipient cards, refreshed one by one or all at once (F5).\n\n"
         "Exit status: 0 when the window was closed, or the screenshot written; 1 when the\n"
         "screenshot could not be staged or written; 2 for a wrong command line.\n\n"
         "Qt's own options, such as -style NAME, -platform NAME and -reverse, work as in every "
         "Qt application."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                tr("Show this help and exit."));
  const QCommandLineOption version(QStringLiteral("version"), tr("Show the version and exit."));
  // The default is a string that passes through the same conversion and check as a given value; it
  // repeats the default in AppOptions, so a change belongs in both places.
  const QCommandLineOption cards(
      QStringLiteral("cards"), tr("Show cards r-1 to r-N (default 6, at most %1).").arg(kMaxCards),
      QStringLiteral("N"), QStringLiteral("6"));
  const QCommandLineOption delay(QStringLiteral("delay-ms"),
                                 tr("Each backend call takes MS milliseconds (default 500)."),
                                 QStringLiteral("MS"), QStringLiteral("500"));
  const QCommandLineOption fail(
      QStringLiteral("fail"),
      tr("The backend cannot reach recipient ID: its refresh and every refresh-all fail "
         "(repeatable)."),
      QStringLiteral("ID"));
  const QCommandLineOption fail_once(
      QStringLiteral("fail-once"),
      tr("Like --fail, for the first call that covers ID only (repeatable)."),
      QStringLiteral("ID"));
  const QCommandLineOption fail_all(QStringLiteral("fail-all"),
                                    tr("The backend's service is down: every refresh fails."));
  const QCommandLineOption hang(
      QStringLiteral("hang"),
      tr("The backend never answers a call that covers recipient ID: its refresh and every "
         "refresh-all (repeatable)."),
      QStringLiteral("ID"));
  const QCommandLineOption hang_hard(
      QStringLiteral("hang-hard"),
      tr("As --hang, and the calls ignore being called off when their requests end, so that they "
         "hold their threads for good (repeatable)."),
      QStringLiteral("ID"));
  const QCommandLineOption timeout(
      QStringLiteral("timeout-ms"),
      tr("A refresh with no answer within MS milliseconds fails (default 30000)."),
      QStringLiteral("MS"), QStringLiteral("30000"));
  const QCommandLineOption no_control(
      QStringLiteral("no-control"),
      tr("Recipient ID's card shows no refresh control (repeatable)."), QStringLiteral("ID"));
  const QCommandLineOption icon(
      QStringLiteral("icon"),
      tr("Recipient ID's card shows its refresh control as an icon, not a button (repeatable)."),
      QStringLiteral("ID"));
  const QCommandLineOption log(QStringLiteral("log"), tr("Print each backend call on stdout."));
  const QCommandLineOption screenshot(
      QStringLiteral("screenshot"),
      tr("Stage a scene (each --fail card failed, r-2 refreshing), write a PNG picture of the "
         "window to FILE and exit."),
      QStringLiteral("FILE"));
  parser.addOptions({help, version, cards, delay, fail, fail_once, fail_all, hang, hang_hard,
                     timeout, no_control, icon, log, screenshot});

  // parse() reports a problem by returning false, where process() would print and exit by itself.
  if (!parser.parse(without_qt_arguments(arguments))) return usage_error(parser.errorText());
  if (parser.isSet(help)) {
    // The usage line names the program as it was started: with no application object yet, the
    // parser's own would read "<executable_name>".
    const QString text = parser.helpText();
    // Only the text from the first line break on is kept from the parser's help; value(0) gives an
    // empty name instead of failing on an empty list.
    return ExitNow{kExitSuccess,
                   tr("Usage: %1 [options]").arg(QFileInfo(arguments.value(0)).fileName()) +
                       text.mid(text.indexOf(QLatin1Char('\n'))),
                   false};
  }
  if (parser.isSet(version)) {
    return ExitNow{kExitSuccess, QStringLiteral("desktop_dashboard 1.0\n"), false};
  }
  if (!parser.positionalArguments().isEmpty()) {
    return usage_error(tr("unexpected argument '%1'").arg(parser.positionalArguments()[0]));
  }

  AppOptions options;
  bool number = false;
  // toInt() returns 0 and clears the flag for text that is no number or does not fit an int, so
  // the flag is tested along with the range.
  options.cards = parser.value(cards).toInt(&number);
  if (!number || options.cards < 1 || options.cards > kMaxCards) {
    return usage_error(tr("--cards needs a number from 1 to %1").arg(kMaxCards));
  }
  const int delay_ms = parser.value(delay).toInt(&number);
  if (!number || delay_ms < 0) return usage_error(tr("--delay-ms needs a number of 0 or more"));
  options.delay = std::chrono::milliseconds(delay_ms);
  options.unreachable = to_ids(parser.values(fail));
  options.unreachable_once = to_ids(parser.values(fail_once));
  options.service_down = parser.isSet(fail_all);
  options.hanging = to_ids(parser.values(hang));
  options.hanging_hard = to_ids(parser.values(hang_hard));
  const int timeout_ms = parser.value(timeout).toInt(&number);
  if (!number || timeout_ms < 1) return usage_error(tr("--timeout-ms needs a number of 1 or more"));
  options.timeout = std::chrono::milliseconds(timeout_ms);
  options.without_control = to_ids(parser.values(no_control));
  options.icon_control = to_ids(parser.values(icon));
  options.log = parser.isSet(log);
  options.screenshot = parser.value(screenshot);
  // The scene shows r-2 refreshing, so it cannot be staged with r-1 alone.
  if (parser.isSet(screenshot) && options.cards < 2) {
    return usage_error(tr("--screenshot needs at least 2 cards"));
  }
  return options;
}

}  // namespace desktop_dashboard
