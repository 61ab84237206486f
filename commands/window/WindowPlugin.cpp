// The `window` plugin: the drag-region page script; its window commands come later (until then the
// dispatcher answers its granted names "Command {} not found").
#include "commands/window/WindowPlugin.h"

#include "bridge/PageScriptAssembly.h"
#include "bridge/PluginDependencies.h"

namespace dovrel {

Plugin makeWindowPlugin(const PluginDependencies& dependencies) {
    return Plugin{
        .name = "window",
        .pageScript = dragRegionScript(dependencies.os.osName),
    };
}

} // namespace dovrel
