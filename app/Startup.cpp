// Start-up, in order; every failure ends the process with its message and status.
#include "app/Startup.h"

#include "app/CoreServices.h"
#include "bridge/BridgeScript.h"
#include "notification/NotificationService.h"

#include <optional>

namespace dovrel {
namespace {

constexpr std::string_view kRunFailurePrefix = "error while running Dovrel: ";

} // namespace

void runApplication(StartupEnvironment& env) {
    ProcessControl& process = env.process;

    // 1. The invoke key, from one request to the entropy source.
    auto invokeKey = makeInvokeKey(env.entropy);
    if (!invokeKey) {
        process.abort(invokeKey.error().description);
        return;
    }

    // 2. The bridge script, rendered with this launch's values.
    std::string bridgeScript = renderBridgeScript(env.platform.os.osName, *invokeKey);

    // 3-4. The service list starts with the notification service.
    ServiceList services;
    services.registerService(makeNotificationService());

    // 5. The context, built off the main thread's stack.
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

    // 6.1 The event loop, on the main thread only.
    if (!env.platform.eventLoop.onMainThread()) {
        process.abort("the event loop must be created on the main thread");
        return;
    }
    if (auto ready = env.platform.eventLoop.initialise(); !ready) {
        process.abort(std::string(kRunFailurePrefix) + ready.error().description);
        return;
    }

    // 6.2 The application core; 6.4 the core services, then the channel service.
    Application app(env.platform, process, std::move(context), std::move(services),
                    std::move(*invokeKey), std::move(bridgeScript));
    for (Service& service :
         coreServices(app.context(), env.platform.os, env.pathEnvironment(app.context()))) {
        app.registerService(std::move(service));
    }
    for (Service& service : env.extraServices) {
        app.registerService(std::move(service));
    }

    // 6.5 No tray icon is defined. 6.6 Each service's setup, in registration order.
    if (auto done = app.finishBuilding(); !done) {
        process.abort(std::string(kRunFailurePrefix) + done.error().description);
        return;
    }
    if (env.onBuilt) {
        env.onBuilt(app);
    }

    // 7. The event loop; the process ends inside.
    app.run();
}

} // namespace dovrel
