// Thread: any. The desktop's light or dark style, as Linux desktops publish it: the settings
// portal's `color-scheme` (org.freedesktop.appearance: 0 no preference, 1 dark, 2 light), and the
// toolkit's own signs of a dark theme. The web engine takes a page's `prefers-color-scheme` from
// the toolkit's signs alone, so the program turns the portal's answer into one of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dovrel {

// Where the settings portal publishes the colour scheme.
inline constexpr std::string_view kPortalBusName = "org.freedesktop.portal.Desktop";
inline constexpr std::string_view kPortalObjectPath = "/org/freedesktop/portal/desktop";
inline constexpr std::string_view kPortalSettingsInterface = "org.freedesktop.portal.Settings";
inline constexpr std::string_view kAppearanceNamespace = "org.freedesktop.appearance";
inline constexpr std::string_view kColorSchemeKey = "color-scheme";

// Whether the application should prefer a dark style for `colorScheme`: dark for 1, light for 2,
// and nothing (the toolkit's own default stands) for 0, any other value, or no answer.
std::optional<bool> prefersDarkFor(std::optional<std::uint32_t> colorScheme);

// Whether the toolkit's signs say dark, as the web engine reads them for pages: the application
// prefers a dark theme, or the theme's name or GTK_THEME ends in "-dark" or ":dark" (the variant
// GTK_THEME=Adwaita:dark names).
bool toolkitLooksDark(bool preferDark, std::string_view themeName,
                      std::string_view gtkThemeVariable);

} // namespace dovrel
