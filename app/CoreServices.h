// The core command services, registered while the application is built.
#pragma once

#include "bridge/ServiceList.h"
#include "commands/PathCommands.h"
#include "platform/OsProfile.h"

#include <string_view>
#include <vector>

namespace dovrel {

// Their registration order, which is also the order of their page scripts.
inline constexpr std::string_view kCoreServiceOrder[] = {"path", "event",     "window", "webview",
                                                         "app",  "resources", "image",  "menu"};
// The service that serves parked channel data; registered after the core services.
inline constexpr std::string_view kChannelServiceName = "__SHELL_CHANNEL__";

class AppContext;

// The core services followed by the channel service, in registration order.
std::vector<Service> coreServices(const AppContext& context, const OsProfile& os,
                                  PathEnvironment paths);

} // namespace dovrel
