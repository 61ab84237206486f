// The desktop's light or dark style as the settings portal publishes it: the window's theme and
// the page's prefers-color-scheme follow it, at start and live; without a portal, GTK's own signs
// (GTK_THEME's variant among them) decide, and both say the same.
#include "tests/e2e/support/DesktopTest.h"

#include <cstdlib>
#include <gio/gio.h>
#include <gtest/gtest.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

// A stand-in settings portal (tests/e2e/support/settings-portal.py) on the test's private bus.
class SettingsPortal {
public:
    SettingsPortal(unsigned colorScheme, unsigned version)
        : process_({"/usr/bin/python3", DOVREL_SOURCE_DIR "/tests/e2e/support/settings-portal.py",
                    std::to_string(colorScheme), std::to_string(version)}) {
        started_ = spinUntil([] { return onBus(); }, 20s);
    }
    bool started() const { return started_; }
    // The user picks another style: the portal emits SettingChanged.
    void set(unsigned colorScheme) {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GVariant* done = g_dbus_connection_call_sync(
            bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
            "com.dovrel.Test.SettingsPortal", "Set", g_variant_new("(u)", colorScheme), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (done != nullptr) {
            g_variant_unref(done);
        }
        g_object_unref(bus);
    }

private:
    static bool onBus() {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GVariant* owned = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", "org.freedesktop.portal.Desktop"),
            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        gboolean has = FALSE;
        if (owned != nullptr) {
            g_variant_get(owned, "(b)", &has);
            g_variant_unref(owned);
        }
        g_object_unref(bus);
        return has != FALSE;
    }

    ChildProcess process_;
    bool started_ = false;
};

class AppearanceTest : public DesktopTest {
protected:
    // Page code: the window's theme and the page's media query, once they agree (the portal is
    // read asynchronously, so the first page may start before its answer).
    static constexpr const char* kBoth = R"(
        const both = async () => [await shell.window.getCurrentWindow().theme(),
                                  matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light'];
        for (let i = 0; i < 50; i++) {
          const [theme, media] = await both();
          if (theme === expected && media === expected) break;
          await new Promise(r => setTimeout(r, 100));
        }
        return await both();)";

    void expectStyle(const std::string& expected) {
        onDesktop([&](Application&, WebKitWebView* view) {
            EXPECT_EQ(page(view, "const expected = '" + expected + "';" + kBoth),
                      json({expected, expected}));
        });
    }
};

TEST_F(AppearanceTest, ThePortalsDarkStyleIsTheWindowsAndThePagesAndFollowedLive) {
    SettingsPortal portal(1, 2);
    ASSERT_TRUE(portal.started());
    onDesktop([&](Application&, WebKitWebView* view) {
        EXPECT_EQ(page(view, std::string("const expected = 'dark';") + kBoth),
                  json({"dark", "dark"}));
        page(view, R"(
            window.heard = [];
            await shell.event.listen('shell://theme-changed', (e) => heard.push(e.payload));
            return true;)");
        portal.set(2);
        ASSERT_TRUE(waitUntilPage(view, "heard.length > 0"));
        spinFor(500ms); // nothing more follows
        EXPECT_EQ(page(view, R"(
            return [heard, await shell.window.getCurrentWindow().theme(),
                    matchMedia('(prefers-color-scheme: dark)').matches];)"),
                  json({json::array({"light"}), "light", false}));
    });
}

// The table: what each answer of the portal, or none, makes of the style. The older interface
// (version 1, `Read`) wraps the value in one more variant.
TEST_F(AppearanceTest, ThePortalsDarkStyleReadTheOlderWay) {
    SettingsPortal portal(1, 1);
    ASSERT_TRUE(portal.started());
    expectStyle("dark");
}

TEST_F(AppearanceTest, ThePortalsLightStyleIsLight) {
    SettingsPortal portal(2, 2);
    ASSERT_TRUE(portal.started());
    expectStyle("light");
}

TEST_F(AppearanceTest, NoPreferenceLeavesGtksOwnStyle) {
    SettingsPortal portal(0, 2);
    ASSERT_TRUE(portal.started());
    expectStyle("light");
}

TEST_F(AppearanceTest, WithoutAPortalGtksOwnStyleStands) {
    expectStyle("light");
}

TEST_F(AppearanceTest, GtkThemesDarkVariantIsDarkForTheWindowAndThePage) {
    ::setenv("GTK_THEME", "Adwaita:dark", 1);
    expectStyle("dark");
}

} // namespace
} // namespace dovrel::e2e
