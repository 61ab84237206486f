// Thread: any. Native objects that a page holds by a numeric resource id.
#pragma once

#include "base/Guarded.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace dovrel {

// Base of every object a page may hold by id (menus, menu items, images).
class Resource {
public:
    virtual ~Resource() = default;
};

using ResourceId = std::uint32_t;

class ResourceStore {
public:
    using IdSource = std::function<ResourceId()>;

    // Ids come from the operating system's random source unless another source is given.
    ResourceStore();
    explicit ResourceStore(IdSource idSource);

    // Stores `resource` under a fresh id; an id already in use is drawn again.
    ResourceId add(std::shared_ptr<Resource> resource);
    std::shared_ptr<Resource> get(ResourceId id) const;
    // Removes the entry; false when the id was not in the store.
    bool close(ResourceId id);
    // Drops every entry (at exit).
    void clear();
    std::size_t size() const;

private:
    IdSource idSource_;
    Guarded<std::unordered_map<ResourceId, std::shared_ptr<Resource>>> entries_;
};

// Four bytes from the operating system's entropy source.
ResourceId randomResourceId();

} // namespace dovrel
