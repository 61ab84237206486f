// Thread: UI (start-up). The program's plugins, in the order they are added, which is also the
// order of their page scripts: the notification plugin, the core plugins, the channel plugin.
#pragma once

#include "bridge/Plugin.h"

#include <span>

namespace dovrel {

std::span<const PluginFactory> programPlugins();

} // namespace dovrel
