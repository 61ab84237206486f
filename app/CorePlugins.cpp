// The plugin table. A new plugin is one row here (and its own folder under commands/).
#include "app/CorePlugins.h"

#include "bridge/Channel.h"
#include "commands/app/AppPlugin.h"
#include "commands/event/EventPlugin.h"
#include "commands/image/ImagePlugin.h"
#include "commands/menu/MenuPlugin.h"
#include "commands/notification/NotificationPlugin.h"
#include "commands/path/PathPlugin.h"
#include "commands/resources/ResourcesPlugin.h"
#include "commands/webview/WebviewPlugin.h"
#include "commands/window/WindowPlugin.h"

namespace dovrel {
namespace {

constexpr PluginFactory kPlugins[] = {
    makeNotificationPlugin, makePathPlugin,    makeEventPlugin,     makeWindowPlugin,
    makeWebviewPlugin,      makeAppPlugin,     makeResourcesPlugin, makeImagePlugin,
    makeMenuPlugin,         makeChannelPlugin,
};

} // namespace

std::span<const PluginFactory> programPlugins() {
    return kPlugins;
}

} // namespace dovrel
