// The plugin list: order, replacement, setup, and looking commands up in a plugin's table.
#include "bridge/Plugin.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// Checks the ordered list of plugins, where a later entry under a used name replaces the earlier
// one and setup runs front to back until one fails. The helper reads names in list order, so one
// comparison covers order and content. A plugin in turn finds its own commands by name, and a
// command says whether it runs on the UI thread or the worker pool.
std::vector<std::string> names(const PluginList& list) {
    std::vector<std::string> out;
    for (const Plugin& s : list.plugins()) {
        out.push_back(s.name);
    }
    return out;
}

TEST(PluginList, ReRegisteringANameRemovesTheOlderEntryThenAppends) {
    PluginList list;
    list.add({.name = "a", .pageScript = "old"});
    list.add({.name = "b"});
    list.add({.name = "a", .pageScript = "new"});
    // The replacement goes to the end and does not take the old place, so it also moves back in
    // the setup order.
    EXPECT_EQ(names(list), (std::vector<std::string>{"b", "a"}));
    ASSERT_NE(list.find("a"), nullptr);
    EXPECT_EQ(list.find("a")->pageScript, "new");
    EXPECT_EQ(list.find("c"), nullptr);
}

TEST(PluginList, SetupRunsInOrderAndStopsAtTheFirstFailure) {
    std::vector<std::string> ran;
    PluginList list;
    list.add({.name = "a", .setup = [&]() -> Result<void> {
                  ran.push_back("a");
                  return {};
              }});
    list.add({.name = "b", .setup = [&]() -> Result<void> {
                  ran.push_back("b");
                  return fail("no session bus");
              }});
    list.add({.name = "c", .setup = [&]() -> Result<void> {
                  ran.push_back("c");
                  return {};
              }});
    auto result = list.runSetup();
    ASSERT_FALSE(result);
    // The failing plugin's name is put before the message its setup gave.
    EXPECT_EQ(result.error().description, "b setup failed: no session bus");
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
}

TEST(PluginList, APluginFindsItsCommandsByExactName) {
    const Plugin plugin{.name = "p",
                        .commands = {{"title", Runs::OnUiThread,
                                      [](CommandCall&) {
                                      }},
                                     {"inner_size", Runs::OnWorkerPool, [](CommandCall&) {
                                      }}}};
    ASSERT_NE(plugin.command("inner_size"), nullptr);
    EXPECT_EQ(plugin.command("inner_size")->runs, Runs::OnWorkerPool);
    EXPECT_EQ(plugin.command("title")->runs, Runs::OnUiThread);
    // Differ by case, by a trailing space, by being empty and by being a mere prefix of
    // inner_size.
    for (const char* absent : {"Title", "title ", "", "inner"}) {
        EXPECT_EQ(plugin.command(absent), nullptr) << absent;
    }
}

} // namespace
} // namespace dovrel
