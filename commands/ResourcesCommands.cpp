// `close`: the calling web view's store, then its window's, then the application's.
#include "commands/ResourcesCommands.h"

#include "bridge/CommandArguments.h"
#include "bridge/ResourceStore.h"

namespace dovrel {

// Answers `close` by trying the stores from the narrowest owner to the widest and stopping at the
// first one that closes the id. Any other command returns false with no response given, while
// every path that returns true has responded exactly once.
Service makeResourcesService() {
    return Service{
        .name = "resources",
        .handle =
            [](CommandCall& call) {
                if (call.command != "close") {
                    return false;
                }
                auto rid = argument<ResourceId>(call, "rid");
                if (!rid) {
                    call.respond(std::unexpected(rid.error()));
                    return true;
                }
                CallEnvironment& env = *call.environment;
                ResourceStore* stores[] = {env.webviewResources(call.page.webview),
                                           env.windowResources(call.windowLabel),
                                           &env.applicationResources()};
                for (ResourceStore* store : stores) {
                    // The web view's or window's store may be null and is then skipped. Stopping
                    // at the first success means an id such as 5, held by two stores, is closed in
                    // one only.
                    if (store != nullptr && store->close(*rid)) {
                        call.respond(nlohmann::json(nullptr));
                        return true;
                    }
                }
                call.respond(fail("The resource id " + std::to_string(*rid) + " is invalid."));
                return true;
            },
    };
}

} // namespace dovrel
