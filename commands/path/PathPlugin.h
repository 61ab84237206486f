// Thread: UI. The `path` plugin: well-known directories and path arithmetic with "/" separators.
#pragma once

#include "bridge/Plugin.h"

namespace dovrel {

Plugin makePathPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
