// Plugin commands called by a page in the real engine, through the bridge object.
#include "app/AppContext.h"
#include "tests/e2e/support/AppHarness.h"
#include "tests/e2e/support/Desktop.h"
#include "tests/e2e/support/Page.h"
#include "tests/e2e/support/TestServer.h"

#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

class CommandsTest : public ::testing::Test {
protected:
    CommandsTest() : server(runDirectory()) {
        server.route("/desktop", [](const ServedRequest&) {
            return ServedResponse{.body = "<!doctype html><p>desktop</p>"};
        });
    }
    AppContext context() {
        return buildAppContextFor(server.host(), server.certificatePem()).value();
    }
    // Runs `pageCode` (the body of an async function; `invoke` and `settle` are in scope) in the
    // desktop page, then `check` with its result and the engine's view.
    void onDesktop(const std::string& pageCode,
                   const std::function<void(const json&, WebKitWebView*)>& check) {
        harness.run(context(), [&](Application& app) {
            WebKitWebView* view = engineView(app);
            ASSERT_TRUE(waitForPageAt(view, "https://" + server.host() + "/desktop"));
            auto result = evaluate(view, R"(
                const invoke = window.__SHELL_INTERNALS__.invoke;
                const settle = (p) => p.then((value) => ({value}), (error) => ({error}));
            )" + pageCode);
            ASSERT_TRUE(result) << result.error().description;
            check(*result, view);
        });
    }

    TestServer server;
    AppHarness harness;
};

TEST_F(CommandsTest, ImagePixelsRoundTripAndOnlyExactLengthsMakeAnImage) {
    onDesktop(R"(
            const rid = await invoke('plugin:image|new', {rgba: [1, 2, 3, 4, 250, 251, 252, 253],
                                                          width: 1, height: 2});
            const bytes = await invoke('plugin:image|rgba', {rid});
            return {
              rid: typeof rid,
              size: JSON.stringify(await invoke('plugin:image|size', {rid})),
              rgba: Array.from(new Uint8Array(bytes)),
              short: await settle(invoke('plugin:image|new', {rgba: [1, 2, 3], width: 1, height: 1})),
              closed: await settle(invoke('plugin:resources|close', {rid})
                                     .then(() => invoke('plugin:image|size', {rid}))),
              fromBytes: await settle(invoke('plugin:image|from_bytes', {bytes: [137, 80]})),
              fromPath: await settle(invoke('plugin:image|from_path', {path: '/etc/passwd'})),
            };)",
              [&](const json& r, [[maybe_unused]] WebKitWebView* view) {
                  EXPECT_EQ(r["rid"], "number");
                  EXPECT_EQ(r["size"], R"({"width":1,"height":2})");
                  EXPECT_EQ(r["rgba"], (json{1, 2, 3, 4, 250, 251, 252, 253}));
                  EXPECT_EQ(
                      r["short"],
                      (json{{"error", "invalid RGBA data: a 1x1 image has 4 bytes, found 3"}}));
                  ASSERT_TRUE(r["closed"].contains("error")) << r["closed"];
                  EXPECT_TRUE(r["closed"]["error"].get<std::string>().ends_with(" is invalid."));
                  for (const char* name : {"fromBytes", "fromPath"}) {
                      ASSERT_TRUE(r[name].contains("error")) << r[name];
                      EXPECT_NE(r[name]["error"].get<std::string>().find("ICO or PNG"),
                                std::string::npos);
                  }
              });
}

TEST_F(CommandsTest, WindowCommandsReadTheRealWindowAndToggleMaximize) {
    // First the readings, compared with what GDK says while nothing moves; then the toggle,
    // whose effects arrive from the window manager in their own time.
    onDesktop(R"(
            return {
              title: await invoke('plugin:window|title'),
              empty: await invoke('plugin:window|title', {label: ''}),
              missing: await settle(invoke('plugin:window|title', {label: 'other'})),
              all: await invoke('plugin:window|get_all_windows'),
              inner: JSON.stringify(await invoke('plugin:window|inner_size')),
              scale: await invoke('plugin:window|scale_factor'),
              monitors: (await invoke('plugin:window|available_monitors')).length,
              current: await invoke('plugin:window|current_monitor'),
            };)",
              [&](const json& r, WebKitWebView* view) {
                  EXPECT_EQ(r["title"], "Dovrel");
                  EXPECT_EQ(r["empty"], "Dovrel");
                  EXPECT_EQ(r["missing"], (json{{"error", "window not found"}}));
                  EXPECT_EQ(r["all"], (json{"main"}));
                  // The content area as GDK reports it, in physical pixels.
                  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
                  const int scale = gtk_widget_get_scale_factor(toplevel);
                  GdkWindow* gdk = gtk_widget_get_window(toplevel);
                  const json inner = {{"width", gdk_window_get_width(gdk) * scale},
                                      {"height", gdk_window_get_height(gdk) * scale}};
                  EXPECT_EQ(json::parse(r["inner"].get<std::string>()), inner);
                  EXPECT_EQ(r["scale"], double(scale));
                  EXPECT_GE(r["monitors"], 1);
                  EXPECT_TRUE(r["current"].is_object()) << r["current"];

                  auto toggles = evaluate(view, R"(
                      const invoke = window.__SHELL_INTERNALS__.invoke;
                      const until = async (want) => {
                        for (let i = 0; i < 100; i++) {
                          if (await invoke('plugin:window|is_maximized') === want) return true;
                          await new Promise(r => setTimeout(r, 50));
                        }
                        return false;
                      };
                      const first = await invoke('plugin:window|is_maximized');
                      await invoke('plugin:window|internal_toggle_maximize');
                      const toggled = await until(!first);
                      await invoke('plugin:window|internal_toggle_maximize');
                      return {first, toggled, back: await until(first)};)");
                  ASSERT_TRUE(toggles) << toggles.error().description;
                  EXPECT_EQ((*toggles)["first"], false);
                  EXPECT_EQ((*toggles)["toggled"], true)
                      << "the window manager did not maximize the window";
                  EXPECT_EQ((*toggles)["back"], true)
                      << "the window manager did not restore the window";
              });
}

TEST_F(CommandsTest, WebviewCommandsReadTheRealWebView) {
    onDesktop(R"(
            return {
              all: await invoke('plugin:webview|get_all_webviews'),
              position: JSON.stringify(await invoke('plugin:webview|webview_position')),
              size: JSON.stringify(await invoke('plugin:webview|webview_size', {label: 'main'})),
              missing: await settle(invoke('plugin:webview|webview_size', {label: 'other'})),
              devtools: await settle(invoke('plugin:webview|internal_toggle_devtools')),
            };)",
              [&](const json& r, [[maybe_unused]] WebKitWebView* view) {
                  EXPECT_EQ(r["all"], (json{{{"windowLabel", "main"}, {"label", "main"}}}));
                  EXPECT_EQ(r["position"], R"({"x":0,"y":0})");
                  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view));
                  const json size = {
                      {"width", gtk_widget_get_allocated_width(GTK_WIDGET(view)) * scale},
                      {"height", gtk_widget_get_allocated_height(GTK_WIDGET(view)) * scale}};
                  EXPECT_EQ(json::parse(r["size"].get<std::string>()), size);
                  EXPECT_EQ(r["missing"], (json{{"error", "webview not found"}}));
                  EXPECT_EQ(r["devtools"],
                            (json{{"error", "Command internal_toggle_devtools not found"}}));
              });
}

} // namespace
} // namespace dovrel::e2e
