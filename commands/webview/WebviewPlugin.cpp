// The `webview` plugin: the page's print function; its web-view commands come later (until then the
// dispatcher answers its granted names "Command {} not found").
#include "commands/webview/WebviewPlugin.h"

#include "bridge/PageScriptAssembly.h"

namespace dovrel {

Plugin makeWebviewPlugin(const PluginDependencies& /*dependencies*/) {
    return Plugin{
        .name = "webview",
        .pageScript = printScript(),
    };
}

} // namespace dovrel
