// The resource table: random ids drawn under the store's lock.
#include "bridge/ResourceStore.h"

#include "base/Entropy.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace dovrel {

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

ResourceStore::ResourceStore(IdSource idSource) : idSource_(std::move(idSource)) {}

ResourceId ResourceStore::add(std::shared_ptr<Resource> resource) {
    auto entries = entries_.lock();
    ResourceId id = idSource_();
    while (entries->contains(id)) {
        id = idSource_();
    }
    entries->emplace(id, std::move(resource));
    return id;
}

std::shared_ptr<Resource> ResourceStore::get(ResourceId id) const {
    auto entries = entries_.lock();
    auto it = entries->find(id);
    return it == entries->end() ? nullptr : it->second;
}

bool ResourceStore::close(ResourceId id) {
    return entries_.lock()->erase(id) > 0;
}

void ResourceStore::clear() {
    std::unordered_map<ResourceId, std::shared_ptr<Resource>> dropped;
    entries_.lock()->swap(dropped);
    // Objects are destroyed outside the lock: their destructors may use other stores.
}

std::size_t ResourceStore::size() const {
    return entries_.lock()->size();
}

} // namespace dovrel
