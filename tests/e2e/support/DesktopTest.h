// The fixture of real-window cases that run the application in this process: the in-process
// HTTPS server with the product's desktop page, the harness, and the ways into the page. A
// helper that fails records the failure where the case called it and ends the scenario, so the
// case goes no further.
#pragma once

#include "app/AppContext.h"
#include "tests/e2e/support/AppHarness.h"
#include "tests/e2e/support/Desktop.h"
#include "tests/e2e/support/Page.h"
#include "tests/e2e/support/TestServer.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <source_location>
#include <string>
#include <string_view>

typedef struct _GtkWidget GtkWidget;

namespace dovrel::e2e {

// When a scenario starts: once the desktop page has loaded, or as soon as the main window has
// its web view, whatever it shows.
enum class StartWhen { PageLoaded, ViewMade };

// What page code finds in scope: `shell` (window.__SHELL__), `invoke`, and `settle`, which
// turns a promise into {value} or {error: <text>}. On a page without the API (another site, the
// engine's own pages) `shell` and `invoke` are undefined. The case's code runs in a block of its
// own, so it may declare these names itself.
inline constexpr std::string_view kPagePreamble = R"(
    const shell = window.__SHELL__;
    const invoke = shell?.core.invoke;
    const settle = (p) => p.then((value) => ({value}), (error) => ({error: String(error)}));
)";

class DesktopTest : public ::testing::Test {
protected:
    // The desktop page ("/desktop") shows `desktopBody`.
    explicit DesktopTest(std::string desktopBody = "<!doctype html><p>desktop</p>");

    std::string address(std::string_view path) const;
    // The product's context for this server; a fixture may give its own.
    virtual AppContext context() const;

    using Scenario = std::function<void(Application&, WebKitWebView*)>;
    // Runs the application from `context()` (or the given one) and `scenario` in it.
    void onDesktop(const Scenario& scenario, StartWhen start = StartWhen::PageLoaded);
    void onDesktop(AppContext context, const Scenario& scenario,
                   StartWhen start = StartWhen::PageLoaded);
    // The same with plugins of the case's own registered beside the program's.
    using PluginFactories = std::vector<std::function<Plugin(const PluginDependencies&)>>;
    void onDesktop(AppContext context, PluginFactories plugins, const Scenario& scenario,
                   StartWhen start = StartWhen::PageLoaded);
    // Runs `code` in the loaded desktop page, then `check` with its result and the view.
    void onDesktop(const std::string& code,
                   const std::function<void(const nlohmann::json&, WebKitWebView*)>& check);

    // Runs `code` (the body of an async function, after `preamble`) in the page and returns its
    // JSON result; a page error ends the scenario.
    nlohmann::json page(WebKitWebView* view, std::string_view code,
                        std::source_location where = std::source_location::current());
    // The same with `values` in scope as `testValues`: what the case hands the page travels as
    // JSON, never as C++ text spliced into the code.
    nlohmann::json page(WebKitWebView* view, std::string_view code, const nlohmann::json& values,
                        std::source_location where = std::source_location::current());
    // The same for code that takes longer than evaluate()'s usual time.
    nlohmann::json page(WebKitWebView* view, std::string_view code, const nlohmann::json& values,
                        std::chrono::milliseconds timeout,
                        std::source_location where = std::source_location::current());

    // Page code before every `page` call: kPagePreamble, and what a fixture adds to it.
    std::string preamble{kPagePreamble};
    TestServer server;
    AppHarness harness;
};

// Whether `app`, started as a process of its own, has asked `server` for its desktop page while it
// still runs (false once it has ended, or after the wait's bound).
inline bool askedForItsPage(ChildProcess& app, const TestServer& server) {
    return spinUntil([&] {
               return app.exited() ||
                      std::ranges::count(server.requests(), "/desktop", &ServedRequest::path) > 0;
           }) &&
           !app.exited();
}

// Records `message` as a failure at `where` and ends the running scenario.
[[noreturn]] void stopScenario(const std::string& message, std::source_location where);

// Keys typed by the user into the program's window ("Dovrel"), as xdotool names them.
void typeKeys(std::initializer_list<std::string_view> keys,
              std::source_location where = std::source_location::current());

// The user clicks `button` at (x, y) of the web view.
void clickInPage(WebKitWebView* view, int x, int y, int button = 1,
                 std::source_location where = std::source_location::current());

// The last visible top-level window of this process that `matches`, if any.
GtkWidget* findToplevel(const std::function<bool(GtkWidget*)>& matches);
// How many visible top-level windows of this process there are.
int visibleToplevels();

} // namespace dovrel::e2e
