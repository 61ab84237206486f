// Thread: UI. The `path` plugin: well-known directories and path arithmetic with "/" separators.
#pragma once

#include "bridge/Plugin.h"

#include <string>

namespace dovrel {

// The plugin's page script: the separator and delimiter, which `sep()` and `delimiter()` read
// without a call.
std::string pathPluginScript();

Plugin makePathPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
