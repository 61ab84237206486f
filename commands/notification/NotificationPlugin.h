// Thread: UI. The notification plugin: its entry in the plugin list and its prepared page script.
#pragma once

#include "bridge/Plugin.h"

#include <string>
#include <string_view>

namespace dovrel {

inline constexpr std::string_view kNotificationPluginName = "notification";

// The page script with its platform flag filled in: `isWindows` is the literal false or true.
std::string prepareNotificationScript(std::string_view scriptTemplate, bool isWindows);

Plugin makeNotificationPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
