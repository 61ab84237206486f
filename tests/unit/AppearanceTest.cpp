// The desktop's colour scheme and the toolkit's signs of a dark style, as the engine reads them.
#include "platform/Appearance.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

TEST(Appearance, TheColourSchemeDecidesDarkOrLightAndLeavesTheRestToTheToolkit) {
    EXPECT_EQ(prefersDarkFor(1u), true);
    EXPECT_EQ(prefersDarkFor(2u), false);
    // Zero, a number past the two known ones and a missing value all give no answer at all. That
    // is not the same as false, because it leaves the toolkit's signs to decide.
    for (const std::optional<std::uint32_t> none :
         {std::optional<std::uint32_t>(0u), std::optional<std::uint32_t>(3u),
          std::optional<std::uint32_t>()}) {
        EXPECT_EQ(prefersDarkFor(none), std::nullopt);
    }
}

TEST(Appearance, TheToolkitLooksDarkByItsSettingItsThemeOrGtkTheme) {
    // Each of the three signs is enough by itself. "Adwaita-darker-blue" stays light because
    // "-dark" counts only at the end of the name, and ":light" shows that a variant after the
    // colon must itself be dark.
    const struct {
        bool preferDark;
        const char* themeName;
        const char* gtkTheme;
        bool dark;
    } cases[] = {
        {false, "Adwaita", "", false},
        {true, "Adwaita", "", true},
        {false, "Adwaita-dark", "", true},
        {false, "Adwaita", "Adwaita:dark", true},
        {false, "Adwaita", "Adwaita-dark", true},
        {false, "Adwaita-darker-blue", "", false},
        {false, "Adwaita", "Adwaita:light", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toolkitLooksDark(c.preferDark, c.themeName, c.gtkTheme), c.dark)
            << c.preferDark << " " << c.themeName << " " << c.gtkTheme;
    }
}

} // namespace
} // namespace dovrel
