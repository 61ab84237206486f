// Thread: UI. The `window` plugin.
#pragma once

#include "bridge/Plugin.h"

#include <string>
#include <string_view>

namespace dovrel {

// The plugin's page script: elements marked as drag regions move the window (a double click
// maximizes it as `osName` does).
std::string dragRegionScript(std::string_view osName);

Plugin makeWindowPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
