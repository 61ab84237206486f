// Thread: UI. The `event` plugin: pages subscribe to, unsubscribe from and emit events.
#pragma once

#include "bridge/Plugin.h"

#include <string>

namespace dovrel {

// The plugin's page script: how the page unregisters a listener.
std::string eventPluginScript();

Plugin makeEventPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
