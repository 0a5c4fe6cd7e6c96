#include "translation.h"

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace desktop_dashboard {

namespace {

// Where qt_add_translations puts the compiled files, and their names' stem.
const QString kDirectory = QStringLiteral(":/i18n");
const QString kStem = QStringLiteral("desktop_dashboard");

}  // namespace

bool load_translation(QTranslator& translator, const QLocale& locale) {
  return translator.load(locale, kStem, QStringLiteral("_"), kDirectory) ||
         translator.load(kStem + QStringLiteral("_en"), kDirectory);
}

}  // namespace desktop_dashboard
