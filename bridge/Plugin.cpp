// The plugin list: adding a name again replaces the older entry and moves it to the end.
#include "bridge/Plugin.h"

#include <algorithm>

namespace dovrel {

const Command* Plugin::command(std::string_view name) const {
    auto it = std::ranges::find(commands, name, &Command::name);
    return it == commands.end() ? nullptr : &*it;
}

void PluginList::add(Plugin plugin) {
    std::erase_if(plugins_, [&](const Plugin& p) { return p.name == plugin.name; });
    plugins_.push_back(std::move(plugin));
}

const Plugin* PluginList::find(std::string_view name) const {
    auto it = std::ranges::find(plugins_, name, &Plugin::name);
    return it == plugins_.end() ? nullptr : &*it;
}

Result<void> PluginList::runSetup() const {
    for (const Plugin& plugin : plugins_) {
        if (!plugin.setup) {
            continue;
        }
        if (auto done = plugin.setup(); !done) {
            return fail(plugin.name + " setup failed: " + done.error().description);
        }
    }
    return {};
}

} // namespace dovrel
