/*
 * Maps themes to their settings names and palettes, and switches the application between them.
 * apply_theme keeps the palette found before the first switch to Light or Dark, passes it through
 * theme_palette, and puts it back when System is chosen.
 */
#include "theme.h"

#include <QApplication>
#include <QColor>
#include <QStyle>

namespace desktop_dashboard {

QString theme_key(Theme theme) {
  switch (theme) {
    case Theme::Light:
      return QStringLiteral("light");
    case Theme::Dark:
      return QStringLiteral("dark");
    case Theme::System:
      break;
  }
  return QStringLiteral("system");
}

std::optional<Theme> theme_from_key(const QString& key) {
  // Searches with theme_key itself, so the names are written in one place; a new theme must be
  // added to this list to be read back.
  for (const Theme theme : {Theme::System, Theme::Light, Theme::Dark}) {
    if (key == theme_key(theme)) return theme;
  }
  return std::nullopt;
}

QPalette theme_palette(Theme theme, const QPalette& system) {
  switch (theme) {
    case Theme::System:
      return system;
    case Theme::Light:
      return QApplication::style()->standardPalette();
    case Theme::Dark:
      break;
  }
  QPalette dark;
  const QColor window(0x2b, 0x2b, 0x2b);
  const QColor text(0xe0, 0xe0, 0xe0);
  const QColor disabled(0x80, 0x80, 0x80);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::ToolTipBase, window);
  dark.setColor(QPalette::ToolTipText, text);
  dark.setColor(QPalette::Text, text);
  dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
  dark.setColor(QPalette::ButtonText, text);
  dark.setColor(QPalette::BrightText, Qt::white);
  dark.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xe0));
  dark.setColor(QPalette::HighlightedText, Qt::black);
  dark.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
  dark.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xff));
  // setColor without a group writes the colour for all groups, so the Disabled colours must be set
  // after the general ones or they would be overwritten.
  dark.setColor(QPalette::Disabled, QPalette::Text, disabled);
  dark.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
  return dark;
}

void apply_theme(Theme theme) {
  // The palette before Light or Dark took over; while none has, System leaves the palette alone,
  // whoever set it.
  static std::optional<QPalette> system;
  if (theme == Theme::System) {
    if (system) QApplication::setPalette(*system);
    // Forgetting the saved palette lets the next Light or Dark save whatever palette is in force
    // by then.
    system.reset();
    return;
  }
  // Saved on the first switch only: going from Light to Dark keeps the original, where saving
  // again would make System bring back Light.
  if (!system) system = QApplication::palette();
  QApplication::setPalette(theme_palette(theme, *system));
}

}  // namespace desktop_dashboard
