// The demo page of `make demo` (demo/), served by the test server to the program in this
// process: its controls answer through the real bridge, menus and notification service.
#include "tests/e2e/support/DesktopTest.h"
#include "tests/e2e/support/GtkMenus.h"
#include "tests/e2e/support/NotificationDaemon.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

// Checks the demo by acting on one side and reading the result on the other: a script clicks a
// button or GTK activates a menu item, and the text of a page element tells what arrived. The
// steps share one running page and build on each other, so their order matters; both menu steps,
// for instance, write to the same result element. Page results come asynchronously, which is why
// they are polled rather than read once. The files are read from the source tree on each request,
// and one that cannot be opened is served as an empty body.
std::string demoFile(const std::string& name) {
    std::ifstream file(std::string(DOVREL_SOURCE_DIR) + "/demo/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The demo page with its script and style.
class DemoTest : public DesktopTest {
protected:
    DemoTest() : DesktopTest(demoFile("desktop.html")) {
        server.route("/demo.js", [](const ServedRequest&) {
            return ServedResponse{.contentType = "text/javascript", .body = demoFile("demo.js")};
        });
        server.route("/demo.css", [](const ServedRequest&) {
            return ServedResponse{.contentType = "text/css", .body = demoFile("demo.css")};
        });
    }

    // The text of the element with this id.
    std::string shown(WebKitWebView* view, const std::string& id) {
        const json text =
            page(view, "return document.getElementById(testValues.id).textContent;", {{"id", id}});
        return text.is_string() ? text.get<std::string>() : "";
    }
};

// The element's text is `text` (the values are written as JSON, which the page reads as they are).
bool waitForText(WebKitWebView* view, const std::string& id, const std::string& text) {
    return waitUntilPage(view, "document.getElementById(" + json(id).dump() +
                                   ").textContent === " + json(text).dump());
}

// Activates the item titled `title` of `menu`, as a click on it does.
bool choose(GtkWidget* menu, const std::string& title) {
    for (GtkWidget* item : childrenOf(menu)) {
        const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        // The null check has to come first, because comparing a std::string with a null pointer is
        // undefined. The first matching title wins.
        if (label != nullptr && title == label) {
            gtk_menu_item_activate(GTK_MENU_ITEM(item));
            return true;
        }
    }
    return false;
}

TEST_F(DemoTest, TheDemoPagesControlsAnswer) {
    NotificationDaemon daemon("actions body");
    ASSERT_TRUE(daemon.started());
    onDesktop([&](Application&, WebKitWebView* view) {
        ASSERT_TRUE(waitUntilPage(view, "document.documentElement.dataset.ready"));
        ASSERT_EQ(shown(view, "status"), "Ready.");

        // The app's identity and the window's figures, then a resize followed by the page.
        EXPECT_EQ(shown(view, "app-name"), "Dovrel");
        EXPECT_EQ(shown(view, "app-version"), "0.1.0");
        EXPECT_EQ(shown(view, "app-identifier"), "com.dovrel.desktop");
        EXPECT_EQ(shown(view, "app-bundle"), "app");
        const json size = page(view, "const s = await __SHELL__.window.getCurrentWindow()"
                                     ".innerSize(); return `${s.width} × ${s.height} px`;");
        EXPECT_EQ(shown(view, "window-size"), size.get<std::string>());
        EXPECT_NE(shown(view, "window-monitor"), "…");
        GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
        gtk_window_resize(GTK_WINDOW(window), 1100, 760);
        EXPECT_TRUE(waitUntilPage(view, "document.getElementById('window-size').textContent"
                                        ".startsWith('1100 × ')"))
            << shown(view, "window-size");

        // Events between the page and itself.
        page(view, "document.getElementById('ping').click();");
        EXPECT_TRUE(waitUntilPage(view, "document.getElementById('events-result').textContent"
                                        ".startsWith('1: ping 1 sent at ')"))
            << shown(view, "events-result");

        // The page's Demo menu in the menu bar, and the pop-up menu.
        GtkWidget* bar = menuBarOf(view);
        ASSERT_NE(bar, nullptr);
        const std::vector<std::string> titles = titlesOf(bar);
        ASSERT_EQ(titles.back(), "Demo");
        GtkWidget* demo = submenuOf(bar, titles.size() - 1);
        EXPECT_EQ(titlesOf(demo),
                  (std::vector<std::string>{"Say hello", "Tidy up", "-", "About this demo"}));
        ASSERT_TRUE(choose(demo, "Say hello"));
        EXPECT_TRUE(waitForText(view, "menu-result", "hello")) << shown(view, "menu-result");
        page(view, "document.getElementById('popup').click();");
        GtkWidget* popup = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (popup = openPopup()) != nullptr; }));
        GtkWidget* popupMenu = gtk_bin_get_child(GTK_BIN(popup));
        EXPECT_EQ(titlesOf(popupMenu),
                  (std::vector<std::string>{"Copy link", "Open later", "Unavailable"}));
        ASSERT_TRUE(choose(popupMenu, "Open later"));
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(popupMenu));
        EXPECT_TRUE(waitForText(view, "menu-result", "open-later")) << shown(view, "menu-result");

        // A notification with two buttons; the user's choice reaches the page.
        page(view, "document.getElementById('notify').click();");
        auto notification = daemon.waitForShown(1);
        ASSERT_TRUE(notification);
        EXPECT_EQ(notification->title, "Dovrel demo");
        EXPECT_EQ(notification->body, "Notification 1: accept or decline?");
        EXPECT_EQ(
            notification->actions,
            (std::vector<std::string>{"default", "", "action-0", "Accept", "action-1", "Decline"}));
        daemon.invoke(1, "action-1");
        EXPECT_TRUE(waitForText(view, "notify-result", "decline")) << shown(view, "notify-result");
    });
}

} // namespace
} // namespace dovrel::e2e
