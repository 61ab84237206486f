// Thread: UI. The `webview` plugin.
#pragma once

#include "bridge/Plugin.h"

namespace dovrel {

Plugin makeWebviewPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
