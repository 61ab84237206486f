// Registers the core services. The ones whose commands are not built yet are named entries that
// take no call, which the dispatcher answers as not found.
#include "app/CoreServices.h"

#include "bridge/Channel.h"
#include "bridge/PageScriptAssembly.h"
#include "commands/AppCommands.h"
#include "commands/EventCommands.h"
#include "commands/ResourcesCommands.h"

namespace dovrel {
namespace {

Service namedService(std::string_view name) {
    return Service{.name = std::string(name),
                   .pageScript = std::nullopt,
                   .setup = nullptr,
                   .handle = [](CommandCall&) {
                       return false;
                   }};
}

} // namespace

std::vector<Service> coreServices(const AppContext& context, const OsProfile& os,
                                  PathEnvironment paths) {
    std::vector<Service> services;
    for (std::string_view name : kCoreServiceOrder) {
        if (name == "path") {
            services.push_back(makePathService(os, std::move(paths)));
            services.back().pageScript = pathPluginScript();
        } else if (name == "event") {
            services.push_back(makeEventService());
        } else if (name == "app") {
            services.push_back(makeAppService(context));
        } else if (name == "resources") {
            services.push_back(makeResourcesService());
        } else {
            services.push_back(namedService(name));
        }
    }
    // The page scripts of the plugins whose commands come later (window: drag regions, webview:
    // print), and the event plugin's internals.
    for (Service& service : services) {
        if (service.name == "event") {
            service.pageScript = eventPluginScript();
        } else if (service.name == "window") {
            service.pageScript = dragRegionScript(os.osName);
        } else if (service.name == "webview") {
            service.pageScript = printScript();
        }
    }
    services.push_back(makeChannelService());
    return services;
}

} // namespace dovrel
