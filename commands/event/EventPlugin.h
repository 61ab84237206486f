// Thread: UI. The `event` plugin: pages subscribe to, unsubscribe from and emit events.
#pragma once

#include "bridge/Plugin.h"

namespace dovrel {

Plugin makeEventPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
