// Registers the core services. Each is a named entry whose commands are added with its plugin;
// until then it takes no call, and the dispatcher answers such calls as not found.
#include "app/CoreServices.h"

namespace dovrel {
namespace {

Service namedService(std::string_view name) {
    return Service{.name = std::string(name),
                   .pageScript = std::nullopt,
                   .setup = nullptr,
                   .handle = [](const CommandCall&) {
                       return false;
                   }};
}

} // namespace

std::vector<Service> coreServices() {
    std::vector<Service> services;
    for (std::string_view name : kCoreServiceOrder) {
        services.push_back(namedService(name));
    }
    services.push_back(namedService(kChannelServiceName));
    return services;
}

} // namespace dovrel
