// Menus in the real window: the default menu bar, page-built menus installed and edited live,
// clicks reaching the page's channel, pop-ups, and keys reaching the page before the menu's
// shortcuts.
#include "tests/e2e/support/DesktopTest.h"
#include "tests/e2e/support/GtkMenus.h"

#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

class MenusTest : public DesktopTest {
protected:
    MenusTest() : DesktopTest("<!doctype html><input id=field autofocus>") {
        preamble += "const {Menu, MenuItem, Submenu} = shell.menu;";
    }
};

TEST_F(MenusTest, TheDefaultMenuBarHasTheApplicationsSixMenus) {
    onDesktop([&](Application&, WebKitWebView* view) {
        GtkWidget* bar = menuBarOf(view);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(titlesOf(bar),
                  (std::vector<std::string>{"Dovrel", "File", "Edit", "View", "Window", "Help"}));
        // What Linux has of the application menu; the editing items with their shortcuts.
        EXPECT_EQ(titlesOf(submenuOf(bar, 0)),
                  (std::vector<std::string>{"About Dovrel", "-", "Quit Dovrel"}));
        EXPECT_EQ(
            titlesOf(submenuOf(bar, 2)),
            (std::vector<std::string>{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"}));
        EXPECT_EQ(titlesOf(submenuOf(bar, 4)),
                  (std::vector<std::string>{"Minimize", "Zoom", "-", "Close Window"}));
        EXPECT_TRUE(titlesOf(submenuOf(bar, 5)).empty());
        // About shows the application's name and version, and no copyright line.
        gtk_menu_item_activate(GTK_MENU_ITEM(childrenOf(submenuOf(bar, 0)).at(0)));
        GtkWidget* about = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            about = findToplevel([](GtkWidget* window) { return GTK_IS_ABOUT_DIALOG(window); });
            return about != nullptr;
        }));
        EXPECT_STREQ(gtk_about_dialog_get_program_name(GTK_ABOUT_DIALOG(about)), "Dovrel");
        EXPECT_STREQ(gtk_about_dialog_get_version(GTK_ABOUT_DIALOG(about)), "0.1.0");
        EXPECT_EQ(gtk_about_dialog_get_copyright(GTK_ABOUT_DIALOG(about)), nullptr);
        gtk_widget_destroy(about);
        // The window keeps its content size; the web view gives the bar its height.
        // (The window's size without the decorations GTK draws itself on Wayland.)
        int width = 0;
        int height = 0;
        gtk_window_get_size(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))), &width, &height);
        EXPECT_EQ(height, gtk_widget_get_allocated_height(bar) +
                              gtk_widget_get_allocated_height(GTK_WIDGET(view)));
    });
}

// The Window menu's Zoom maximizes and restores the window through the window's own toggle, as
// the page's command does: on Wayland the compositor sizes a maximized window, and on an output
// smaller than the window's least size only the toggle's lifting of the limits keeps the program.
TEST_F(MenusTest, TheZoomItemMaximizesAndRestoresTheWindow) {
    onDesktop([&](Application&, WebKitWebView* view) {
        GtkWidget* bar = menuBarOf(view);
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(titlesOf(submenuOf(bar, 4)).at(1), "Zoom");
        GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
        const auto zoomTo = [&](bool maximized) {
            gtk_menu_item_activate(GTK_MENU_ITEM(childrenOf(submenuOf(bar, 4)).at(1)));
            return spinUntil(
                [&] { return (gtk_window_is_maximized(window) != FALSE) == maximized; });
        };
        const auto size = [&] {
            int width = 0;
            int height = 0;
            gtk_window_get_size(window, &width, &height);
            return std::pair{width, height};
        };
        ASSERT_FALSE(gtk_window_is_maximized(window));
        const auto before = size();
        EXPECT_TRUE(zoomTo(true));
        // The compositor's size reaches the window after its state; a compositor takes the next
        // request only once the window has answered its configure, which nothing reports.
        EXPECT_TRUE(spinUntil([&] { return size() != before; }));
        // The compositor takes the next request only after a configure nothing reports.
        spinFor(300ms);
        EXPECT_TRUE(zoomTo(false));
        // The page still answers.
        EXPECT_EQ(page(view, "return await invoke('plugin:app|name');"), "Dovrel");
    });
}

TEST_F(MenusTest, APageMenuIsInstalledEditedLiveAndTheStartupMenuComesBack) {
    onDesktop([&](Application&, WebKitWebView* view) {
        json r = page(view, R"(
            window.kept = {};
            const run = await MenuItem.new({id: 'run', text: 'Run', accelerator: 'CmdOrCtrl+R'});
            kept.menu = await Menu.new({items: [await Submenu.new({text: 'Tools', items: [run]})]});
            kept.run = run;
            kept.startup = await kept.menu.setAsAppMenu();
            return {startup: kept.startup?.kind ?? null,
                    pastEnd: await settle(kept.menu.removeAt(5)),
                    missing: await kept.menu.get('nothing')};)");
        EXPECT_EQ(r["startup"], "Menu");
        EXPECT_EQ(r["pastEnd"], (json{{"value", nullptr}}));
        EXPECT_EQ(r["missing"], nullptr);
        GtkWidget* bar = menuBarOf(view);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(titlesOf(bar), (std::vector<std::string>{"Tools"}));
        EXPECT_EQ(titlesOf(submenuOf(bar, 0)), (std::vector<std::string>{"Run"}));

        // Changes show at once, in the menu already on screen.
        page(view, R"(
            await kept.run.setText('Run all');
            await kept.run.setEnabled(false);
            const tools = (await kept.menu.items())[0];
            await tools.append({text: 'Stop'});)");
        GtkWidget* tools = submenuOf(menuBarOf(view), 0);
        EXPECT_EQ(titlesOf(tools), (std::vector<std::string>{"Run all", "Stop"}));
        EXPECT_FALSE(gtk_widget_get_sensitive(childrenOf(tools)[0]));

        // Installing the answered menu brings the start-up menu back and answers the page's.
        r = page(view, R"(
            const previous = await kept.startup.setAsAppMenu();
            return previous.id === kept.menu.id;)");
        EXPECT_EQ(r, true);
        EXPECT_EQ(titlesOf(menuBarOf(view)),
                  (std::vector<std::string>{"Dovrel", "File", "Edit", "View", "Window", "Help"}));
    });
}

TEST_F(MenusTest, AChosenItemReachesThePagesHandlerWithItsId) {
    onDesktop([&](Application&, WebKitWebView* view) {
        page(view, R"(
            window.chosen = [];
            const menu = await Menu.new({items: [{text: 'Tools', items: [
                {id: 'first-item', text: 'First', action: (id) => chosen.push(id)},
                {id: 'second-item', text: 'Second', action: (id) => chosen.push(id)}]}]});
            await menu.setAsAppMenu();)");
        // F10 opens the menu bar's first menu; the keyboard walks to the second item.
        typeKeys({"F10"});
        // F10 reaches the page first; the menu opens when the page leaves it.
        ASSERT_TRUE(
            spinUntil([&] { return gtk_widget_get_mapped(submenuOf(menuBarOf(view), 0)); }));
        typeKeys({"Down", "Down", "Return"});
        ASSERT_TRUE(waitUntilPage(view, "chosen.length > 0"))
            << evaluate(view, "return chosen;").value_or("?");
        EXPECT_EQ(page(view, "return chosen;"), json({"second-item"}));
    });
}

TEST_F(MenusTest, KeysReachThePageBeforeTheMenusShortcuts) {
    onDesktop([&](Application& app, WebKitWebView* view) {
        page(view, R"(
            window.keys = [];
            field.focus();
            addEventListener('keydown', (e) => {
              if (e.ctrlKey && e.key !== 'Control') keys.push(e.key);
              if (e.ctrlKey && e.key === 'w') e.preventDefault();
            });)");
        // Ctrl+Z undoes in the page's editor; Ctrl+W is the page's when it takes it.
        typeKeys({"a", "b", "c", "ctrl+z", "ctrl+w"});
        ASSERT_TRUE(waitUntilPage(view, "keys.length === 2"))
            << evaluate(view, "return keys;").value_or("?");
        EXPECT_EQ(page(view, "return keys;"), json({"z", "w"}));
        EXPECT_EQ(page(view, "return field.value;"), "") << "undone";
        EXPECT_NE(app.window("main"), nullptr) << "the page kept Ctrl+W";

        // A shortcut the page leaves alone is the menu's: Ctrl+M minimizes the window.
        typeKeys({"ctrl+m"});
        EXPECT_TRUE(spinUntil([&] { return app.window("main")->isMinimized(); }));
    });
}

TEST_F(MenusTest, APopupOpensAtItsPointAndClosingItLeavesTheAppResponsive) {
    onDesktop([&](Application&, WebKitWebView* view) {
        page(view, R"(
            const menu = await Menu.new({items: [{text: 'Cut'}, {text: 'Copy'}]});
            await menu.popup(new shell.dpi.LogicalPosition(120, 90));)");
        GtkWidget* popup = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (popup = openPopup()) != nullptr; }));
        int popupX = 0;
        int popupY = 0;
        gdk_window_get_origin(gtk_widget_get_window(popup), &popupX, &popupY);
        int viewX = 0;
        int viewY = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view)), &viewX, &viewY);
        GtkAllocation inWindow;
        gtk_widget_get_allocation(GTK_WIDGET(view), &inWindow);
        if (!gtk_widget_get_has_window(GTK_WIDGET(view))) {
            viewX += inWindow.x;
            viewY += inWindow.y;
        }
        EXPECT_EQ(popupX, viewX + 120);
        EXPECT_EQ(popupY, viewY + 90);
        EXPECT_EQ(titlesOf(gtk_bin_get_child(GTK_BIN(popup))),
                  (std::vector<std::string>{"Cut", "Copy"}));

        ASSERT_EQ(runCommand({"xdotool", "key", "Escape"}).status, 0);
        EXPECT_TRUE(spinUntil([] { return openPopup() == nullptr; }));
        EXPECT_EQ(page(view, "return await shell.app.getName();"), "Dovrel");
    });
}

// A display without a seat (the fixture's headless Wayland compositor) has no pointer or keyboard:
// a pop-up cannot open and the page is told so; menu items still show their shortcuts.
TEST_F(MenusTest, WithoutASeatAPopupIsRefusedAndShortcutsAreStillShown) {
    onDesktop([&](Application&, WebKitWebView* view) {
        ASSERT_EQ(gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(view))), nullptr)
            << "the display has a seat";
        EXPECT_EQ(page(view, R"(
            const menu = await Menu.new({items: [{text: 'Cut'}, {text: 'Copy'}]});
            return settle(menu.popup(new shell.dpi.LogicalPosition(120, 90)));)"),
                  (json{{"error", "menu error: the display has no pointer or keyboard to use a "
                                  "pop-up menu with"}}));
        // The refusal came before anything was shown; a round trip later, nothing is.
        EXPECT_EQ(page(view, "return await shell.app.getName();"), "Dovrel");
        EXPECT_EQ(openPopup(), nullptr);

        GtkWidget* quit = childrenOf(submenuOf(menuBarOf(view), 0)).back();
        guint key = 0;
        GdkModifierType modifiers{};
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(quit))), &key,
                                  &modifiers);
        EXPECT_EQ(key, guint(GDK_KEY_q));
        EXPECT_EQ(modifiers, GDK_CONTROL_MASK);
    });
}

TEST_F(MenusTest, AFloodOfMenuChangesLeavesTheAppResponsive) {
    onDesktop([&](Application&, WebKitWebView* view) {
        const json r = page(view, R"(
            const items = Array.from({length: 3000}, (_, i) => ({text: 'Item ' + i}));
            const big = await Submenu.new({text: 'Big', items});
            const menu = await Menu.new({items: [big]});
            await menu.setAsAppMenu();
            const calls = [];
            for (let i = 0; i < 300; ++i) {
              calls.push(big.append({text: 'More ' + i}));
              calls.push(big.setText('Big ' + i));
            }
            const settled = await Promise.allSettled(calls);
            return {failed: settled.filter((s) => s.status !== 'fulfilled').length,
                    count: (await big.items()).length};)");
        EXPECT_EQ(r["failed"], 0);
        EXPECT_EQ(r["count"], 3300);
        GtkWidget* bar = menuBarOf(view);
        EXPECT_EQ(titlesOf(bar), (std::vector<std::string>{"Big 299"}));
        EXPECT_EQ(titlesOf(submenuOf(bar, 0)).size(), 1000u) << "the shown part is bounded";
        EXPECT_EQ(page(view, "return await shell.app.getName();"), "Dovrel");
    });
}

} // namespace
} // namespace dovrel::e2e
