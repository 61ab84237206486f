// The resource table.
#include "bridge/ResourceStore.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

struct Counted : Resource {
    explicit Counted(int& live) : live(live) { ++live; }
    ~Counted() override { --live; }
    int& live;
};

TEST(ResourceStore, DrawsAgainWhenAnIdIsInUse) {
    std::vector<ResourceId> draws = {7, 7, 7, 9};
    std::size_t next = 0;
    ResourceStore store([&] { return draws[next++]; });
    int live = 0;
    EXPECT_EQ(store.add(std::make_shared<Counted>(live)), 7u);
    EXPECT_EQ(store.add(std::make_shared<Counted>(live)), 9u);
    EXPECT_EQ(next, 4u);
    EXPECT_NE(store.get(9), nullptr);
    EXPECT_EQ(store.get(8), nullptr);
}

TEST(ResourceStore, CloseAndClearReleaseTheObjects) {
    ResourceStore store;
    int live = 0;
    ResourceId a = store.add(std::make_shared<Counted>(live));
    store.add(std::make_shared<Counted>(live));
    EXPECT_TRUE(store.close(a));
    EXPECT_FALSE(store.close(a));
    EXPECT_EQ(live, 1);
    store.clear();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(store.size(), 0u);
}

} // namespace
} // namespace dovrel
