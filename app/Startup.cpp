// Start-up, in order; every failure ends the process with its message and status.
#include "app/Startup.h"

#include "app/CorePlugins.h"
#include "app/SafeGraphics.h"
#include "bridge/BridgeScript.h"
#include "bridge/PageScriptAssembly.h"

#include <optional>

namespace dovrel {
namespace {

constexpr std::string_view kRunFailurePrefix = "error while running Dovrel: ";

// The safe graphics mode, when asked for: its switches go into the environment before anything
// reads it (the engine reads them once, as its processes start; the worker pool's threads are
// idle until the event loop runs).
void applySafeGraphics(ProcessControl& process) {
    const EnvironmentLookup environment = [&process](std::string_view name) {
        return process.environment(name);
    };
    if (!safeGraphicsRequested(environment)) {
        return;
    }
    process.writeError(safeGraphicsLine(environment));
    for (const EnvironmentVariable& variable : safeGraphicsAdditions(environment)) {
        process.setEnvironment(variable.name, variable.value);
    }
}

} // namespace

void runApplication(StartupEnvironment& env) {
    ProcessControl& process = env.process;
    applySafeGraphics(process);

    // The invoke key, from one request to the entropy source.
    auto invokeKey = makeInvokeKey(env.entropy);
    if (!invokeKey) {
        process.abort(invokeKey.error().description);
        return;
    }

    // The context, built off the main thread's stack.
    std::optional<Result<AppContext>> built;
    auto ran = env.runThread(kContextThreadStackSize, [&] { built.emplace(env.buildContext()); });
    if (!ran) {
        process.abort("unable to create thread with 8MiB stack: " + ran.error().description);
        return;
    }
    if (!built || !*built) {
        std::string why = built ? built->error().description : "the context thread ended early";
        process.writeError("the generated application context failed during creation: " + why);
        process.exit(101);
        return;
    }
    auto context = std::make_shared<const AppContext>(std::move(**built));

    // The bridge script, rendered with this launch's values.
    std::string bridgeScript =
        renderBridgeScript(env.platform.os.osName, *invokeKey,
                           context->frameCalls() ? kIpcCallFunction : std::string_view());

    // The event loop, on the main thread only.
    if (!env.platform.eventLoop.onMainThread()) {
        process.abort("the event loop must be created on the main thread");
        return;
    }
    if (auto ready = env.platform.eventLoop.initialise(context->settings().bundleIdentifier,
                                                       context->packageIdentity().name);
        !ready) {
        process.abort(std::string(kRunFailurePrefix) + ready.error().description);
        return;
    }

    // One instance per user session: a second launch hands over to the first and ends here,
    // before it has a window or touches the engine's data. When the session cannot be asked,
    // the launch runs on its own.
    auto role = env.platform.eventLoop.claimSingleInstance(context->singleInstanceName());
    if (!role) {
        process.writeError("running without single-instance check: " + role.error().description);
    } else if (*role == LaunchRole::HandedOver) {
        process.exit(0);
        return;
    }

    // The application core, then its plugins in table order.
    PathEnvironment paths = env.pathEnvironment(*context);
    Application app(env.platform, process, std::move(context), std::move(paths),
                    std::move(*invokeKey), std::move(bridgeScript));
    app.installDefaultMenu();
    const PluginDependencies dependencies = app.dependencies();
    for (PluginFactory make : programPlugins()) {
        app.addPlugin(make(dependencies));
    }
    for (const auto& make : env.extraPlugins) {
        app.addPlugin(make(dependencies));
    }

    // No tray icon is defined. Each plugin's setup, in list order.
    if (auto done = app.finishBuilding(); !done) {
        process.abort(std::string(kRunFailurePrefix) + done.error().description);
        return;
    }
    if (env.onBuilt) {
        env.onBuilt(app);
    }

    // The event loop; the process ends inside.
    app.run();
}

} // namespace dovrel
