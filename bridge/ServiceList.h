// The ordered list of command services (plugins), fixed once the application is built.
#pragma once

#include "base/Error.h"
#include "bridge/CommandCall.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dovrel {

struct Service {
    std::string name;
    std::optional<std::string> pageScript =
        std::nullopt;                              // installed in every page, in registration order
    std::function<Result<void>()> setup = nullptr; // initialisation step, run once after building
    // Handles a call addressed to this service; false when the service has no such command.
    std::function<bool(CommandCall&)> handle = nullptr;
};

class ServiceList {
public:
    // Appends `service`; an older entry of the same name is removed first.
    void registerService(Service service);

    const std::vector<Service>& services() const { return services_; }
    const Service* find(std::string_view name) const;

    // Runs each service's setup step in registration order; stops at the first failure.
    Result<void> runSetup() const;

private:
    std::vector<Service> services_;
};

} // namespace dovrel
