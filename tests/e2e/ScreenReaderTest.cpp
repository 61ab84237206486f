// What a screen reader finds of the program through AT-SPI, with the page's process in its
// sandbox: the application by its name, the menu bar's items, the page's controls by role and
// name, and a button pressed through its accessible action reaching the page.
#include "tests/e2e/support/DesktopTest.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

class ScreenReaderTest : public DesktopTest {
protected:
    ScreenReaderTest()
        : DesktopTest(R"(<!doctype html><title>desktop</title>
            <button id=press onclick="window.pressed = true">Send</button>
            <label for=name>Your name</label><input id=name>
            <a href="/desktop?more">Read more</a>)") {
        // The other real-window cases run without the accessibility bridge (with-display.sh);
        // this one connects GTK to the accessibility bus, which the session bus starts.
        ::unsetenv("NO_AT_BRIDGE");
    }
};

TEST_F(ScreenReaderTest, MenusAndPageControlsAreReachedByRoleAndName) {
    onDesktop([&](Application&, WebKitWebView* view) {
        ChildProcess reader({"/usr/bin/python3",
                             DOVREL_SOURCE_DIR "/tests/e2e/support/screen-reader.py", "Dovrel",
                             "Send"});
        ASSERT_TRUE(reader.waitForExit(40s)) << reader.stderrText();
        // Its last line is what it found (warnings of its own may come before).
        const std::string said = reader.stderrText();
        const std::size_t start = said.rfind("\n{");
        const json found =
            json::parse(start == std::string::npos ? said : said.substr(start + 1), nullptr, false);
        ASSERT_TRUE(found.is_object()) << said;
        EXPECT_EQ(found["application"], "Dovrel") << found;
        EXPECT_EQ(found["menus"], json({"Dovrel", "File", "Edit", "View", "Window", "Help"}));
        const json& controls = found["controls"];
        for (const json& expected : {json({"push button", "Send"}), json({"entry", "Your name"}),
                                     json({"link", "Read more"})}) {
            EXPECT_NE(std::ranges::find(controls, expected), controls.end())
                << expected << " in " << controls;
        }
        EXPECT_EQ(found["pressed"], true);
        EXPECT_TRUE(waitUntilPage(view, "window.pressed === true"));
    });
}

} // namespace
} // namespace dovrel::e2e
