// Thread: UI. The `menu` plugin.
#pragma once

#include "bridge/Plugin.h"

namespace dovrel {

Plugin makeMenuPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
