// The colour scheme's values and the toolkit's signs of a dark style.
#include "platform/Appearance.h"

namespace dovrel {

std::optional<bool> prefersDarkFor(std::optional<std::uint32_t> colorScheme) {
    if (colorScheme == 1u) {
        return true;
    }
    if (colorScheme == 2u) {
        return false;
    }
    return std::nullopt;
}

namespace {

bool namesDark(std::string_view theme) {
    return theme.ends_with("-dark") || theme.ends_with(":dark");
}

} // namespace

bool toolkitLooksDark(bool preferDark, std::string_view themeName,
                      std::string_view gtkThemeVariable) {
    return preferDark || namesDark(themeName) || namesDark(gtkThemeVariable);
}

} // namespace dovrel
