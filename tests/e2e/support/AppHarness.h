// Runs the application in this process on the GTK backend, from a context the test supplies,
// and plays a scenario inside its event loop.
#pragma once

#include "app/Application.h"
#include "platform/gtk/GtkPlatform.h"
#include "tests/support/FakeProcessControl.h"

#include <functional>

typedef struct _WebKitWebView WebKitWebView;

namespace dovrel::e2e {

// Thrown by a helper that recorded a failure (stopScenario): run() catches it where it called the
// scenario, so the case ends there and the application is quit as after any scenario.
struct ScenarioStopped {};

class AppHarness {
public:
    // Returns once the application has ended. The scenario runs when the main window exists;
    // if the application is still running afterwards, it is quit.
    void run(AppContext context, const std::function<void(Application&)>& scenario,
             std::vector<std::function<Plugin(const PluginDependencies&)>> extraPlugins = {});

    test::FakeProcessControl process;
    GtkPlatform gtk;
};

// The engine view of the web view labelled `label`.
WebKitWebView* engineView(Application& app, const std::string& label = "main");

} // namespace dovrel::e2e
