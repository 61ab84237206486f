// The resource table.
#include "bridge/ResourceStore.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// Checks the table that holds shared objects under drawn ids and limits both their number and the
// bytes they report. Two small resource types make this visible: one counts live instances through
// a reference, the other claims whatever size it is given. Ids can come from a function passed to
// the store, so a test can choose them. Bytes are charged by adding an object or by a reservation,
// and given back by closing, clearing or resetting the reservation.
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
    // The first add draws once; the second draws 7 twice, finds it taken, and settles on 9.
    EXPECT_EQ(next, 4u);
    EXPECT_NE(store.get(9), nullptr);
    EXPECT_EQ(store.get(8), nullptr);
}

TEST(ResourceStore, CloseAndClearReleaseTheObjects) {
    ResourceStore store;
    int live = 0;
    ResourceId a = store.add(std::make_shared<Counted>(live)).value();
    ASSERT_TRUE(store.add(std::make_shared<Counted>(live)));
    EXPECT_TRUE(store.close(a));
    EXPECT_FALSE(store.close(a));
    // The test keeps no pointer of its own, so closing destroys the object at once.
    EXPECT_EQ(live, 1);
    store.clear();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(store.size(), 0u);
}

struct Sized : Resource {
    explicit Sized(std::size_t bytes) : bytes(bytes) {}
    std::size_t footprint() const override { return bytes; }
    std::size_t bytes;
};

TEST(ResourceStore, RefusesWhatWouldPassItsLimitsAndCountsClosedObjectsOut) {
    ResourceId next = 0;
    ResourceStore store([&] { return next++; }, ResourceLimits{.entries = 3, .bytes = 1000});
    const ResourceId big = store.add(std::make_shared<Sized>(900)).value();
    // 900 + 101 is 1001, one byte over. The 100 added next reaches the limit exactly and is
    // accepted, so the refused add charged nothing.
    EXPECT_EQ(store.add(std::make_shared<Sized>(101)).error().description,
              "resource limit reached: a web view holds at most 1000 bytes of objects; close "
              "some first");
    ASSERT_TRUE(store.add(std::make_shared<Sized>(100)));
    ASSERT_TRUE(store.add(std::make_shared<Sized>(0)));
    EXPECT_EQ(store.add(std::make_shared<Sized>(0)).error().description,
              "resource limit reached: a web view holds at most 3 objects; close some first");
    EXPECT_EQ(store.size(), 3u);
    // Closing gives back both the entry and its bytes; clearing gives back everything.
    ASSERT_TRUE(store.close(big));
    EXPECT_TRUE(store.add(std::make_shared<Sized>(900)));
    store.clear();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(store.add(std::make_shared<Sized>(300)));
    }
}

TEST(ResourceStore, ReservationsCountUntilTheyGoEvenPastAClearOrTheStore) {
    ResourceId next = 0;
    std::optional<ResourceStore> store(
        std::in_place, [&] { return next++; }, ResourceLimits{.entries = 10, .bytes = 1000});
    auto kept = store->reserve(600);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(store->add(std::make_shared<Sized>(401)));
    EXPECT_FALSE(store->reserve(401));
    ASSERT_TRUE(store->add(std::make_shared<Sized>(400)));
    // A new document empties the store's entries; what an object still keeps stays charged.
    store->clear();
    // Clearing returned the 400, but the reservation still holds 600, and 600 + 401 passes the
    // limit.
    EXPECT_FALSE(store->add(std::make_shared<Sized>(401)));
    kept->reset();
    EXPECT_TRUE(store->add(std::make_shared<Sized>(1000)));
    // A reservation may outlive its store.
    store->clear();
    auto late = store->reserve(10);
    ASSERT_TRUE(late);
    store.reset();
    // The store is already destroyed here, so releasing the reservation must not depend on it.
    late->reset();
}

} // namespace
} // namespace dovrel
