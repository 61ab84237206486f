// The `menu` plugin: its menu commands come later (until then the dispatcher answers its
// granted names "Command {} not found").
#include "commands/menu/MenuPlugin.h"

namespace dovrel {

Plugin makeMenuPlugin(const PluginDependencies& /*dependencies*/) {
    return Plugin{
        .name = "menu",
    };
}

} // namespace dovrel
