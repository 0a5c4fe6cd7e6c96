// A test helper for the run under Xvfb: grabs an X window as the X server holds it and says how
// many of its cards are painted Refreshing. It counts the pixels in the refreshing colour and
// divides by what one Refreshing card paints in that colour, drawn here with the same delegate,
// font and palette (the helper runs on the same platform and style as the application).
//
//   x_window_probe WINDOW_ID
//
// Prints the number of Refreshing cards in sight, rounded down, and exits 0; exits 1 when the
// window cannot be grabbed.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <span>

#include "card_delegate.h"
#include "card_list_model.h"
#include "session/refresh_session.h"

namespace {

int refreshing_pixels(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
              std::abs(qBlue(pixel) - colour.blue()) <=
          60) {
        ++count;
      }
    }
  }
  return count;
}

}  // namespace

int main(int argc, char* argv[]) {
  const QApplication app(argc, argv);
  if (argc != 2) return 1;
  const WId window = QString::fromLocal8Bit(argv[1]).toULongLong();
  const QImage grabbed = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
  if (grabbed.isNull()) return 1;

  using desktop_dashboard::CardDelegate;
  const session::CardSetup card{"r-1", dashboard::RefreshControl::Button};
  desktop_dashboard::CardListModel model(std::span(&card, 1), std::chrono::hours(1));
  static_cast<void>(model.request_card_refresh(0, session::Clock::now()));
  QStyleOptionViewItem option;
  option.font = QApplication::font();
  option.palette = QApplication::palette();
  option.rect = QRect(QPoint(0, 0), CardDelegate::card_size(option.font));
  QImage one(option.rect.size(), QImage::Format_RGB32);
  one.fill(option.palette.color(QPalette::Base));
  {
    QPainter painter(&one);
    const CardDelegate delegate;
    delegate.paint(&painter, option, model.index(0));
  }
  const QColor colour = CardDelegate::colours(option.palette).refreshing;
  const int per_card = refreshing_pixels(one, colour);
  if (per_card == 0) return 1;
  // A little slack: the busy indicator's bright dot moves, and grabbed edges blend.
  std::cout << (refreshing_pixels(grabbed, colour) * 10 + per_card) / (per_card * 10) << '\n';
  return 0;
}
