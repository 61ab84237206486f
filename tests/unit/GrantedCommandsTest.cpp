// The granted commands, as a golden list, and how each one is answered: routed by its plugin,
// or one of the names that answer "Command {} not found" / "plugin {} not found".
#include "app/CorePlugins.h"
#include "bridge/AccessRules.h"
#include "bridge/Channel.h"
#include "bridge/Dispatcher.h"
#include "tests/support/GoldenAccessTable.h"
#include "tests/support/TestPluginHost.h"

#include <gtest/gtest.h>
#include <set>

namespace dovrel {
namespace {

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

TEST(GrantedCommands, TheAccessTableIsExactlyTheGoldenList) {
    std::vector<std::string> sets;
    std::vector<std::string> fromSets;
    for (const PermissionSet& set : defaultPermissionSets()) {
        sets.emplace_back(set.name);
        fromSets.insert(fromSets.end(), set.commands.begin(), set.commands.end());
    }
    std::vector<std::string> goldenSets;
    for (const auto& [set, commands] : test::goldenAccessTable()) {
        goldenSets.push_back(set);
    }
    EXPECT_EQ(sets, goldenSets);
    const std::vector<std::string> golden = test::goldenCommands();
    EXPECT_EQ(golden.size(), 109u);
    EXPECT_EQ(fromSets, golden);
    EXPECT_EQ(AccessRules::forWebHost("dovrel.com").value()->allowedCommands(), golden);
}

TEST(GrantedCommands, EachIsRoutedByItsPluginOrIsANameThatAnswersNotFound) {
    test::TestPluginHost host(kLinuxProfile);
    PluginList plugins;
    for (PluginFactory make : programPlugins()) {
        plugins.add(make(host.dependencies()));
    }
    std::set<std::string> routed;
    for (const Plugin& plugin : plugins.plugins()) {
        for (const Command& command : plugin.commands) {
            routed.insert("plugin:" + plugin.name + "|" + std::string(command.name));
        }
    }
    const std::vector<std::string> granted = test::goldenCommands();
    for (const std::string& name : granted) {
        const CommandAddress address = splitCommand(name);
        const bool isRouted = routed.contains(name);
        if (address.plugin == "tray") {
            EXPECT_EQ(plugins.find("tray"), nullptr) << "tray commands answer plugin not found";
            continue;
        }
        ASSERT_NE(plugins.find(address.plugin), nullptr) << name;
        if (kNeverRouted.contains(name)) {
            EXPECT_FALSE(isRouted) << name << " must answer Command not found";
        } else {
            EXPECT_TRUE(isRouted) << name << " is granted but no plugin routes it";
        }
    }
    // Nothing is routed that no page could reach, except fetching parked channel data.
    for (const std::string& name : routed) {
        EXPECT_TRUE(name == kChannelFetchCommand || std::ranges::count(granted, name) == 1)
            << name << " is routed but not granted";
    }
}

} // namespace
} // namespace dovrel
