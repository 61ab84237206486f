// The resource table: random ids drawn under the store's lock.
#include "bridge/ResourceStore.h"

#include <cstdlib>
#include <sys/random.h>
#include <unistd.h>

namespace dovrel {

ResourceId randomResourceId() {
    ResourceId id = 0;
    if (getentropy(&id, sizeof id) != 0) {
        // The entropy source failing is a broken system, not a page's fault; nothing to recover.
        std::abort();
    }
    return id;
}

ResourceStore::ResourceStore() : ResourceStore(randomResourceId) {}

ResourceStore::ResourceStore(IdSource idSource) : idSource_(std::move(idSource)) {}

ResourceId ResourceStore::add(std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    ResourceId id = idSource_();
    while (entries_.contains(id)) {
        id = idSource_();
    }
    entries_.emplace(id, std::move(resource));
    return id;
}

std::shared_ptr<Resource> ResourceStore::get(ResourceId id) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second;
}

bool ResourceStore::close(ResourceId id) {
    std::lock_guard lock(mutex_);
    return entries_.erase(id) > 0;
}

void ResourceStore::clear() {
    decltype(entries_) dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(entries_);
    }
    // Objects are destroyed outside the lock: their destructors may use other stores.
}

std::size_t ResourceStore::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace dovrel
