// The resource table: random ids drawn under the store's lock.
#include "bridge/ResourceStore.h"

#include "base/Entropy.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace dovrel {

// Keeps a page's native objects in a table under random numeric ids and bounds both their number
// and their bytes. Objects charge their footprint when added and return it when closed, while
// reservations charge a separate counter that clear leaves alone; both counters share one byte
// limit. Every access to the table goes through the lock on the shared entries, and removed
// objects are moved out first so that they are released after the lock is given up.
ResourceId randomResourceId() {
    std::array<std::uint8_t, sizeof(ResourceId)> bytes{};
    if (!systemEntropy(bytes)) {
        // The entropy source failing is a broken system, not a page's fault; nothing to recover.
        std::abort();
    }
    ResourceId id = 0;
    std::memcpy(&id, bytes.data(), sizeof id);
    return id;
}

ResourceStore::ResourceStore() : ResourceStore(randomResourceId) {}

ResourceStore::ResourceStore(IdSource idSource, ResourceLimits limits)
    : idSource_(std::move(idSource)), limits_(limits) {}

Result<ResourceId> ResourceStore::add(std::shared_ptr<Resource> resource) {
    // The resource must not be null. Its footprint has to stay the same while it is stored,
    // because close asks for it again and subtracts that answer.
    const std::size_t footprint = resource->footprint();
    auto entries = entries_->lock();
    if (entries->objects.size() >= limits_.entries) {
        return fail("resource limit reached: a web view holds at most " +
                    std::to_string(limits_.entries) + " objects; close some first");
    }
    // Comparing with the room left avoids an overflowing sum, and the min stops the subtraction
    // from wrapping below zero. With a limit of 256 MiB, 200 MiB of objects and 40 MiB reserved,
    // 16 MiB still fits and one byte more fails.
    if (footprint > limits_.bytes - std::min(limits_.bytes, entries->bytes + entries->reserved)) {
        return std::unexpected(tooManyBytes());
    }
    ResourceId id = idSource_();
    // Runs under the lock, so no other thread can take the id between the check and the insertion.
    // The id source must sooner or later give an unused id.
    while (entries->objects.contains(id)) {
        id = idSource_();
    }
    entries->objects.emplace(id, std::move(resource));
    entries->bytes += footprint;
    return id;
}

std::shared_ptr<Resource> ResourceStore::get(ResourceId id) const {
    auto entries = entries_->lock();
    auto it = entries->objects.find(id);
    return it == entries->objects.end() ? nullptr : it->second;
}

bool ResourceStore::close(ResourceId id) {
    std::shared_ptr<Resource> dropped;
    {
        auto entries = entries_->lock();
        auto it = entries->objects.find(id);
        if (it == entries->objects.end()) {
            return false;
        }
        dropped = std::move(it->second);
        entries->objects.erase(it);
        entries->bytes -= dropped->footprint();
    }
    // Destroyed outside the lock: an object's destructor may use other stores.
    return true;
}

void ResourceStore::clear() {
    std::unordered_map<ResourceId, std::shared_ptr<Resource>> dropped;
    {
        auto entries = entries_->lock();
        std::swap(entries->objects, dropped);
        entries->bytes = 0;
    }
    // Objects are destroyed outside the lock: their destructors may use other stores (and give
    // back their reservations to this one).
}

Error ResourceStore::tooManyBytes() const {
    return Error{"resource limit reached: a web view holds at most " +
                 std::to_string(limits_.bytes) + " bytes of objects; close some first"};
}

Result<ResourceStore::Reservation> ResourceStore::reserve(std::size_t bytes) {
    {
        auto entries = entries_->lock();
        if (bytes > limits_.bytes - std::min(limits_.bytes, entries->bytes + entries->reserved)) {
            return std::unexpected(tooManyBytes());
        }
        entries->reserved += bytes;
    }
    std::weak_ptr<Guarded<Entries>> store = entries_;
    // A shared_ptr runs its deleter even when the pointer it holds is null, so the bytes come back
    // when the last copy goes. A live reservation therefore compares equal to null: test the
    // Result, not the pointer. The weak reference lets it outlive the store, in which case nothing
    // is given back.
    return Reservation(static_cast<const void*>(nullptr), [store, bytes](const void*) {
        if (auto entries = store.lock()) {
            entries->lock()->reserved -= bytes;
        }
    });
}

std::size_t ResourceStore::size() const {
    return entries_->lock()->objects.size();
}

} // namespace dovrel
