// Service registration: re-registering a name replaces the older entry and moves it to the end.
#include "bridge/ServiceList.h"

#include <algorithm>

namespace dovrel {

void ServiceList::registerService(Service service) {
    std::erase_if(services_, [&](const Service& s) { return s.name == service.name; });
    services_.push_back(std::move(service));
}

const Service* ServiceList::find(std::string_view name) const {
    auto it = std::ranges::find(services_, name, &Service::name);
    return it == services_.end() ? nullptr : &*it;
}

Result<void> ServiceList::runSetup() const {
    for (const Service& service : services_) {
        if (!service.setup) {
            continue;
        }
        if (auto done = service.setup(); !done) {
            return fail(service.name + " setup failed: " + done.error().description);
        }
    }
    return {};
}

} // namespace dovrel
