// The `image` plugin: its image commands come later (until then the dispatcher answers its
// granted names "Command {} not found").
#include "commands/image/ImagePlugin.h"

namespace dovrel {

Plugin makeImagePlugin(const PluginDependencies& /*dependencies*/) {
    return Plugin{
        .name = "image",
    };
}

} // namespace dovrel
