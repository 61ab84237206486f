// Thread: UI. The `webview` plugin.
#pragma once

#include "bridge/Plugin.h"

#include <string>

namespace dovrel {

// The plugin's page script: the page's `print()`.
std::string printScript();

Plugin makeWebviewPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
