// Thread: UI. The `image` plugin.
#pragma once

#include "bridge/Plugin.h"

namespace dovrel {

Plugin makeImagePlugin(const PluginDependencies& dependencies);

} // namespace dovrel
