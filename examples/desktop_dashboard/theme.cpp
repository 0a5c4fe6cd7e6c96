/*
 * Chooses the application's palette for a theme and works out colours that stay readable on it.
 * apply_theme is the part with state: it remembers the palette that Light or Dark replaced and
 * passes it to theme_palette. refreshing_colour starts from two colours of a palette and lets
 * readable_colour shift the result until contrast_ratio reaches kReadableContrast. theme_key and
 * theme_from_key turn a theme into its stored name and back.
 */
#include "theme.h"

#include <QApplication>
#include <QColor>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace desktop_dashboard {

namespace {

// Relative luminance of an sRGB colour, as contrast ratios are defined on it.
double luminance(const QColor& colour) {
  const auto channel = [](double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable_colour(const QColor& wanted, const QColor& text, const QColor& background) {
  // Step 0 is `wanted` unchanged and step 20 is `text`, and the first mix that passes wins, so the
  // colour moves no further than it must. With black wanted on black and white text, step 9
  // reaches about 4.4 and step 10, a middle grey, about 5.3, which is returned.
  for (int step = 0; step <= 20; ++step) {
    const double t = step / 20.0;
    const QColor mixed = QColor::fromRgbF(
        static_cast<float>(wanted.redF() + (text.redF() - wanted.redF()) * t),
        static_cast<float>(wanted.greenF() + (text.greenF() - wanted.greenF()) * t),
        static_cast<float>(wanted.blueF() + (text.blueF() - wanted.blueF()) * t));
    if (contrast_ratio(mixed, background) >= kReadableContrast) return mixed;
  }
  return text;
}

QColor refreshing_colour(const QPalette& palette) {
  // The Active group is named so that the colour does not depend on the palette's current group.
  const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
  const QColor link = palette.color(QPalette::Active, QPalette::Link);
  const QColor between =
      QColor::fromRgbF((accent.redF() + link.redF()) / 2, (accent.greenF() + link.greenF()) / 2,
                       (accent.blueF() + link.blueF()) / 2);
  return readable_colour(between, palette.color(QPalette::Active, QPalette::Text),
                         palette.color(QPalette::Active, QPalette::Base));
}

QString theme_key(Theme theme) {
  switch (theme) {
    case Theme::Light:
      return QStringLiteral("light");
    case Theme::Dark:
      return QStringLiteral("dark");
    case Theme::System:
      // System leaves the switch for the last return, which also serves a value outside the enum.
      break;
  }
  return QStringLiteral("system");
}

std::optional<Theme> theme_from_key(const QString& key) {
  // Compares with theme_key's own names, case included, so "Dark" is not found; a new theme has to
  // be added to this list to be read back.
  for (const Theme theme : {Theme::System, Theme::Light, Theme::Dark}) {
    if (key == theme_key(theme)) return theme;
  }
  return std::nullopt;
}

QPalette theme_palette(Theme theme, const QPalette& system) {
  switch (theme) {
    case Theme::System:
      return system;
    case Theme::Light: {
      QPalette light = QApplication::style()->standardPalette();
      // Qt's own placeholder is the text at half strength, under 4.5:1 on white.
      light.setColor(QPalette::PlaceholderText, QColor(0x6b, 0x6b, 0x6b));
      return light;
    }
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
  dark.setColor(QPalette::Link, QColor(0x8f, 0xc0, 0xff));
  dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
  // setColor without a group writes all groups, so the Disabled colours must come after the
  // general ones or they would be overwritten.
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
    // Forgets the saved palette, so that the next Light or Dark saves the one in use by then.
    system.reset();
    return;
  }
  // Saves only on the way out of System: going from Dark to Light keeps the first palette, where
  // saving again would make the dark one count as the system's.
  if (!system) system = QApplication::palette();
  QApplication::setPalette(theme_palette(theme, *system));
}

}  // namespace desktop_dashboard
