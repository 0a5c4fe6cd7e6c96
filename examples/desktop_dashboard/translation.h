// The dashboard's translations, compiled from translations/*.ts into the program's resources. The
// English one holds only the plural forms, since the source strings are English already; a locale
// with no translation of its own falls back to it, so that "1 card" never reads "1 cards".
//
// Threads: call from the thread that owns the application, before the window is made, since
// strings already shown do not change when a translator is installed.
#ifndef DESKTOP_DASHBOARD_TRANSLATION_H_
#define DESKTOP_DASHBOARD_TRANSLATION_H_

class QLocale;
class QTranslator;

namespace desktop_dashboard {

// Loads the translation that fits `locale` best (its UI languages in order), else the English one,
// into `translator`. False when neither is there: a build without Qt's linguist tools ships none,
// and the source strings show as they are.
bool load_translation(QTranslator& translator, const QLocale& locale);

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_TRANSLATION_H_
