// Thread: UI. The `resources` plugin: closing objects that pages hold by id.
#pragma once

#include "bridge/Plugin.h"

namespace dovrel {

Plugin makeResourcesPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
