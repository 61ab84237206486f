// Thread: UI. The `window` plugin.
#pragma once

#include "bridge/Plugin.h"

namespace dovrel {

Plugin makeWindowPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
