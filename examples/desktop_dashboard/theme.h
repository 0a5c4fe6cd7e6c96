// The window's colour theme: the platform's own palette (System), or a Light or Dark one. The
// choice is the application's, so it sets the application's palette, and every window and the
// cards' delegate take their colours from it.
//
// Threads: the UI thread only.
#ifndef DESKTOP_DASHBOARD_THEME_H_
#define DESKTOP_DASHBOARD_THEME_H_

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

// Sets the application's palette to `theme`'s. System brings back the palette the application had
// before Light or Dark was applied, and leaves it alone when neither was.
void apply_theme(Theme theme);

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_THEME_H_
