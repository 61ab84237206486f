// The in-process application harness.
#include "tests/e2e/support/AppHarness.h"

#include "app/Startup.h"
#include "platform/gtk/GtkNativeWebView.h"
#include "tests/e2e/support/Desktop.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace dovrel::e2e {
namespace {

// Each line of the test's progress is written as it comes: a case that runs out of time and is
// killed still shows how far it got.
[[maybe_unused]] const bool kLineBuffered = [] {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return true;
}();

} // namespace

void AppHarness::run(AppContext context, const std::function<void(Application&)>& scenario,
                     std::vector<std::function<Plugin(const PluginDependencies&)>> extraPlugins) {
    StartupEnvironment env{.platform = gtk.platform(), .process = process};
    env.extraPlugins = std::move(extraPlugins);
    env.buildContext = [context]() -> Result<AppContext> {
        return context;
    };
    env.onBuilt = [this, &scenario](Application& app) {
        gtk.eventLoop.post([this, &app, &scenario] {
            EXPECT_TRUE(spinUntil([&] { return app.state() == AppState::Ready; }))
                << "the main window was not created";
            if (app.state() == AppState::Ready) {
                try {
                    scenario(app);
                } catch (const ScenarioStopped&) {
                    // The failure is recorded; the case goes no further.
                }
            }
            if (!gtk.eventLoop.quitRequested()) {
                app.quit();
            }
        });
    };
    runApplication(env);
}

WebKitWebView* engineView(Application& app, const std::string& label) {
    auto* view = dynamic_cast<GtkNativeWebView*>(app.webview(label));
    return view != nullptr ? view->view() : nullptr;
}

} // namespace dovrel::e2e
