// The granted commands, as a golden list, and how each one is answered: routed by its plugin,
// or one of the names that answer "Command {} not found" / "plugin {} not found".
#include "app/CorePlugins.h"
#include "bridge/AccessRules.h"
#include "bridge/Channel.h"
#include "bridge/Dispatcher.h"
#include "tests/support/TestPluginHost.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace dovrel {
namespace {

// Set name, then its commands in the set's order (the plugin is the set's middle word).
constexpr std::pair<std::string_view, std::string_view> kGolden[] = {
    {"core:path:default",
     "resolve_directory resolve normalize join dirname extname basename is_absolute"},
    {"core:event:default", "listen unlisten emit emit_to"},
    {"core:window:default",
     "get_all_windows scale_factor inner_position outer_position inner_size outer_size "
     "is_fullscreen is_minimized is_maximized is_focused is_decorated is_resizable "
     "is_maximizable is_minimizable is_closable is_visible is_enabled title current_monitor "
     "primary_monitor monitor_from_point available_monitors cursor_position theme "
     "is_always_on_top activity_name scene_identifier internal_toggle_maximize"},
    {"core:webview:default",
     "get_all_webviews webview_position webview_size internal_toggle_devtools"},
    {"core:app:default",
     "version name shell_version identifier bundle_type register_listener remove_listener "
     "supports_multiple_windows"},
    {"core:image:default", "new from_bytes from_path rgba size"},
    {"core:resources:default", "close"},
    {"core:menu:default",
     "new append prepend insert remove remove_at items get popup create_default set_as_app_menu "
     "set_as_window_menu text set_text is_enabled set_enabled set_accelerator "
     "set_as_windows_menu_for_nsapp set_as_help_menu_for_nsapp is_checked set_checked set_icon"},
    {"core:tray:default",
     "new get_by_id remove_by_id set_icon set_menu set_tooltip set_title set_visible "
     "set_temp_dir_path set_icon_as_template set_icon_with_as_template "
     "set_show_menu_on_left_click"},
    {"notification:default",
     "is_permission_granted request_permission notify register_action_types register_listener "
     "remove_listener cancel get_pending remove_active get_active check_permissions show batch "
     "list_channels delete_channel create_channel permission_state"},
};

// Granted, and answered "Command {} not found" for good: no handler of this program has them.
const std::set<std::string> kNeverRouted = {
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:window|activity_name",
    "plugin:window|scene_identifier",
    "plugin:webview|internal_toggle_devtools",
    "plugin:notification|cancel",
    "plugin:notification|get_pending",
    "plugin:notification|get_active",
    "plugin:notification|check_permissions",
    "plugin:notification|show",
    "plugin:notification|batch",
    "plugin:notification|list_channels",
    "plugin:notification|delete_channel",
    "plugin:notification|create_channel",
    "plugin:notification|permission_state",
};

// Spells the table out as full command names, "plugin:<plugin>|<command>", in table order. Both
// tests rely on this list, and the first one also compares its order.
std::vector<std::string> goldenCommands() {
    std::vector<std::string> out;
    for (const auto& [set, commands] : kGolden) {
        // A core set names its plugin between the two colons: in "core:path:default" the last
        // colon is at 9, so 4 characters from position 5 give "path". Any other set starts with
        // the plugin's name, as in "notification:default".
        const std::string plugin = set.starts_with("core:")
                                       ? std::string(set.substr(5, set.rfind(':') - 5))
                                       : std::string(set.substr(0, set.find(':')));
        // Splitting is at whitespace, so a piece of a golden string that is continued on the next
        // line has to end in a space. Without it two names would fuse into one.
        std::istringstream words{std::string(commands)};
        for (std::string word; words >> word;) {
            out.push_back("plugin:" + plugin + "|" + word);
        }
    }
    return out;
}


TEST(GrantedCommands, TheAccessTableIsExactlyTheGoldenList) {
    // The set names are compared apart from their commands, because the flattened command list
    // alone would not show a renamed set or a command moved across the border between two
    // neighbouring sets.
    std::vector<std::string> sets;
    std::vector<std::string> fromSets;
    for (const PermissionSet& set : defaultPermissionSets()) {
        sets.emplace_back(set.name);
        fromSets.insert(fromSets.end(), set.commands.begin(), set.commands.end());
    }
    std::vector<std::string> goldenSets;
    for (const auto& [set, commands] : kGolden) {
        goldenSets.emplace_back(set);
    }
    EXPECT_EQ(sets, goldenSets);
    const std::vector<std::string> golden = goldenCommands();
    // The sets hold 8 + 4 + 28 + 4 + 8 + 5 + 1 + 22 + 12 + 17 commands. The total is written out
    // so that an edit of the table has to be made knowingly in two places.
    EXPECT_EQ(golden.size(), 109u);
    EXPECT_EQ(fromSets, golden);
    // Goes one step further than the sets: the rules built for a web host have to allow the same
    // commands, in the same order, with nothing added or lost on the way.
    EXPECT_EQ(AccessRules::forWebHost("dovrel.com").value()->allowedCommands(), golden);
}

TEST(GrantedCommands, EachIsRoutedByItsPluginOrIsANameThatAnswersNotFound) {
    // Declared before `plugins` and so destroyed after it, since the plugins are built from this
    // host's dependencies.
    test::TestPluginHost host(kLinuxProfile);
    PluginList plugins;
    for (PluginFactory make : programPlugins()) {
        plugins.add(make(host.dependencies()));
    }
    // Collects what the plugins really handle, under the same full names as the golden list, so
    // that the two can be compared in both directions.
    std::set<std::string> routed;
    for (const Plugin& plugin : plugins.plugins()) {
        for (const Command& command : plugin.commands) {
            routed.insert("plugin:" + plugin.name + "|" + std::string(command.name));
        }
    }
    const std::vector<std::string> granted = goldenCommands();
    // Each of the 109 granted names has to fall into one of three groups: 12 of the tray, which
    // has no plugin, 15 in kNeverRouted, and the remaining 82, which need a handler.
    for (const std::string& name : granted) {
        const CommandAddress address = splitCommand(name);
        const bool isRouted = routed.contains(name);
        // The tray has to leave the loop early, because the check below demands that the plugin
        // exists. Its commands are refused by plugin name, before any command is looked up.
        if (address.plugin == "tray") {
            EXPECT_EQ(plugins.find("tray"), nullptr) << "tray commands answer plugin not found";
            continue;
        }
        // The plugin has to be there even for names that are never routed, otherwise they would
        // answer "plugin {} not found" instead of "Command {} not found".
        ASSERT_NE(plugins.find(address.plugin), nullptr) << name;
        // The set binds in both directions. Giving one of its names a handler fails here until the
        // name is taken out, and a newly granted command without a handler fails below until it
        // gets one or is listed.
        if (kNeverRouted.contains(name)) {
            EXPECT_FALSE(isRouted) << name << " must answer Command not found";
        } else {
            EXPECT_TRUE(isRouted) << name << " is granted but no plugin routes it";
        }
    }
    // Nothing is routed that no page could reach, except fetching parked channel data.
    for (const std::string& name : routed) {
        // The count has to be exactly 1, so a routed name that the golden list held twice would
        // fail as well.
        EXPECT_TRUE(name == kChannelFetchCommand || std::ranges::count(granted, name) == 1)
            << name << " is routed but not granted";
    }
}

} // namespace
} // namespace dovrel
