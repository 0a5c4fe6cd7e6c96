// The window's colour theme: the platform's own palette (System), or a Light or Dark one. The
// choice is the application's, so it sets the application's palette, and every window and the
// cards' delegate take their colours from it.
//
// Threads: the UI thread only.
#ifndef DESKTOP_DASHBOARD_THEME_H_
#define DESKTOP_DASHBOARD_THEME_H_

#include <QColor>
#include <QPalette>
#include <QString>
#include <optional>

namespace desktop_dashboard {

enum class Theme { System, Light, Dark };

// The name a theme is kept under in the settings ("system", "light", "dark"), and back; absent for
// a name that is none of these.
QString theme_key(Theme theme);
std::optional<Theme> theme_from_key(const QString& key);

// The palette of `theme`; `system` is what System stands for.
QPalette theme_palette(Theme theme, const QPalette& system);

// The contrast ratio of two colours, from their relative luminance (1 to 21).
double contrast_ratio(const QColor& a, const QColor& b);
// The least contrast text must have with its background to be readable.
inline constexpr double kReadableContrast = 4.5;
// `wanted`, moved step by step towards `text` (a colour readable on `background`) until it stands
// out from `background` by kReadableContrast; `text` itself if it never does.
QColor readable_colour(const QColor& wanted, const QColor& text, const QColor& background);

// The colour a refreshing card's state is painted in, on `palette`'s base: between the theme's
// accent (its highlight) and its link colour, apart from the focus frame (the highlight itself)
// and from a bare link blue, and readable.
QColor refreshing_colour(const QPalette& palette);

// Sets the application's palette to `theme`'s. System brings back the palette the application had
// before Light or Dark was applied, and leaves it alone when neither was.
void apply_theme(Theme theme);

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_THEME_H_
