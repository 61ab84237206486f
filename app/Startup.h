// Thread: UI (the main thread). The start-up sequence: invoke key, bridge script, context, event
// loop, application, plugins.
#pragma once

#include "app/AppContext.h"
#include "app/Application.h"
#include "app/InvokeKey.h"
#include "app/ProcessControl.h"
#include "base/DedicatedThread.h"
#include "platform/Platform.h"
#include "platform/SystemPaths.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace dovrel {

// The context is large: it is built on its own thread with this stack.
inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024;

// What start-up runs with. The program passes the real platform and process; tests and the
// real-window harness pass their own pieces.
struct StartupEnvironment {
    Platform platform;
    ProcessControl& process;
    EntropySource entropy = systemEntropy;
    ThreadRunner runThread = runOnDedicatedThread;
    std::function<Result<AppContext>()> buildContext = [] {
        return buildAppContext();
    };
    // The environment path commands resolve directories from.
    std::function<PathEnvironment(const AppContext&)> pathEnvironment =
        [](const AppContext& context) {
            return systemPathEnvironment(context.settings().bundleIdentifier);
        };
    // Plugins added after the program's own (tests and benchmarks only).
    std::vector<std::function<Plugin(const PluginDependencies&)>> extraPlugins = {};
    // Called once the application is built, before the event loop runs.
    std::function<void(Application&)> onBuilt = nullptr;
};

// Runs the application to its end. Every way the process ends goes through env.process; with
// the real process control this function does not return.
void runApplication(StartupEnvironment& env);

} // namespace dovrel
