// `close`: the calling web view's store, then its window's, then the application's.
#include "commands/resources/ResourcesPlugin.h"

#include "bridge/CommandArguments.h"
#include "bridge/PluginDependencies.h"
#include "bridge/ResourceStore.h"
#include "bridge/WindowRegistry.h"

namespace dovrel {

Plugin makeResourcesPlugin(const PluginDependencies& dependencies) {
    WindowRegistry& windows = dependencies.windows;
    ResourceStore& application = dependencies.applicationResources;
    auto close = [&windows, &application](const CommandCall& call) -> Result<nlohmann::json> {
        DOVREL_TRY_ASSIGN(auto rid, argument<ResourceId>(call, "rid"));
        ResourceStore* stores[] = {windows.webviewResources(call.page.webview),
                                   windows.windowResources(call.windowLabel), &application};
        for (ResourceStore* store : stores) {
            if (store != nullptr && store->close(rid)) {
                return nullptr;
            }
        }
        return fail("The resource id " + std::to_string(rid) + " is invalid.");
    };
    return Plugin{.name = "resources",
                  .commands = {{"close", Runs::OnUiThread, answering(std::move(close))}}};
}

} // namespace dovrel
