// Service registration order and setup.
#include "bridge/ServiceList.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// Checks that ServiceList keeps registration order, with one entry for a name, and that runSetup
// follows that order until a service fails. This helper reduces a list to its names so that a test
// can compare the order in one step.
std::vector<std::string> names(const ServiceList& list) {
    std::vector<std::string> out;
    for (const Service& s : list.services()) {
        out.push_back(s.name);
    }
    return out;
}

TEST(ServiceList, ReRegisteringANameRemovesTheOlderEntryThenAppends) {
    ServiceList list;
    list.registerService({.name = "a", .pageScript = "old"});
    list.registerService({.name = "b"});
    list.registerService({.name = "a", .pageScript = "new"});
    // Replacing the entry in place would have given "a", "b"; the newer "a" goes to the end
    // instead.
    EXPECT_EQ(names(list), (std::vector<std::string>{"b", "a"}));
    ASSERT_NE(list.find("a"), nullptr);
    EXPECT_EQ(list.find("a")->pageScript, "new");
    EXPECT_EQ(list.find("c"), nullptr);
}

TEST(ServiceList, SetupRunsInOrderAndStopsAtTheFirstFailure) {
    std::vector<std::string> ran;
    ServiceList list;
    // The setup functions hold a reference to ran, which is declared before the list and so
    // outlives it.
    list.registerService({.name = "a", .setup = [&]() -> Result<void> {
                              ran.push_back("a");
                              return {};
                          }});
    list.registerService({.name = "b", .setup = [&]() -> Result<void> {
                              ran.push_back("b");
                              return fail("no session bus");
                          }});
    list.registerService({.name = "c", .setup = [&]() -> Result<void> {
                              ran.push_back("c");
                              return {};
                          }});
    auto result = list.runSetup();
    ASSERT_FALSE(result);
    // The service's name is put in front of its own error text.
    EXPECT_EQ(result.error().description, "b setup failed: no session bus");
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
}

} // namespace
} // namespace dovrel
