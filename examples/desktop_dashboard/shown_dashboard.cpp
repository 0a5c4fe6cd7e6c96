/*
 * Reads colours back from painted pixels and gives window tests a fixed start for settings, style
 * and palette. The pixel functions take a grabbed image and a rectangle, clip the rectangle to the
 * image and walk what is left, so one that misses the image gives the starting value, 0 or 1.0.
 * prepare_window_tests sets the settings paths, so it comes before a ThemeScope, which clears the
 * store that QSettings() opens.
 */
#include "shown_dashboard.h"

#include <QApplication>
#include <QColor>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace desktop_dashboard {

namespace {

// Sum of the three channel differences, from 0 to 765, with alpha ignored: (10, 20, 30) and (20,
// 20, 10) are 10 + 0 + 20 = 30 apart.
int distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
         std::abs(qBlue(a) - qBlue(b));
}

}  // namespace

std::vector<session::CardSetup> cards(int count) {
  return numbered_cards(count, CardControls::ButtonsAndIcons);
}

std::vector<std::string> sorted(std::vector<std::string> calls) {
  std::sort(calls.begin(), calls.end());
  return calls;
}

double luminance(QRgb pixel) {
  // Undoes the sRGB curve for one channel of 0 to 255; the value 128 comes out near 0.216, not
  // 0.5.
  const auto channel = [](int value) {
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
         0.0722 * channel(qBlue(pixel));
}

double contrast(QRgb a, QRgb b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter; black and white
  // give 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int pixels_near(const QImage& image, const QRect& rect, QColor colour, int tolerance) {
  int count = 0;
  const QRect inside = rect.intersected(image.rect());
  // bottom() and right() are the last row and column inside a QRect, hence <=; for an empty
  // rectangle they lie before top() and left(), and the loops do not run.
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (distance(image.pixel(x, y), colour.rgb()) <= tolerance) ++count;
    }
  }
  return count;
}

int saturated_pixels(const QImage& image, const QRect& rect) {
  int count = 0;
  const QRect inside = rect.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      // Saturation runs from 0 to 255: (200, 100, 100) has about 127 and counts, (200, 150, 150)
      // about 64 and does not.
      if (QColor(image.pixel(x, y)).hsvSaturation() > 100) ++count;
    }
  }
  return count;
}

double text_contrast(const QImage& image, const QRect& rect, QRgb background) {
  double best = 1.0;
  const QRect inside = rect.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      best = std::max(best, contrast(image.pixel(x, y), background));
    }
  }
  return best;
}

QPalette dark_palette() {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  palette.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
  palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  palette.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2b, 0x2b));
  palette.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
  palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
  palette.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
  palette.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xe0));
  palette.setColor(QPalette::HighlightedText, Qt::black);
  palette.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
  palette.setColor(QPalette::Link, QColor(0x1f, 0x5f, 0xbf));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  return palette;
}

ThemeScope::ThemeScope() : before_(QApplication::palette()) { QSettings().clear(); }

ThemeScope::~ThemeScope() {
  // The settings go first and the palette last, undoing what the test changed even when a failed
  // check returned early.
  QSettings().clear();
  QApplication::setPalette(before_);
}

void prepare_window_tests(const QTemporaryDir& settings_dir) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // Asks the style set just above for its palette, so the two lines cannot change places.
  QApplication::setPalette(QApplication::style()->standardPalette());
}

}  // namespace desktop_dashboard
