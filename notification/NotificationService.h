// The notification service: its registration entry and its prepared page script.
#pragma once

#include "bridge/ServiceList.h"

#include <string>
#include <string_view>

namespace dovrel {

inline constexpr std::string_view kNotificationServiceName = "notification";

// The page script with its platform flag filled in: `isWindows` is the literal false or true.
std::string prepareNotificationScript(std::string_view scriptTemplate, bool isWindows);

Service makeNotificationService();

} // namespace dovrel
