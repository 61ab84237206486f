// Thread: any. Native objects that a page holds by a numeric resource id.
#pragma once

#include "base/Error.h"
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
    // The memory the object holds, for the store's bound; small objects count a nominal size.
    virtual std::size_t footprint() const { return 256; }
};

using ResourceId = std::uint32_t;

// A page fills its web view's store by calling `image|new` or `menu|new`; the store is bounded so
// that a page doing so in a loop cannot grow the process without limit. The web view's store is
// emptied when a new document is shown, so reloading does not accumulate either.
struct ResourceLimits {
    std::size_t entries = 65536;
    std::size_t bytes = std::size_t{256} << 20;
};

class ResourceStore {
public:
    using IdSource = std::function<ResourceId()>;

    // Ids come from the operating system's random source unless another source is given.
    ResourceStore();
    explicit ResourceStore(IdSource idSource, ResourceLimits limits = {});

    // Stores `resource` under a fresh id (an id already in use is drawn again); fails, storing
    // nothing, when the object would take the store past one of its limits.
    Result<ResourceId> add(std::shared_ptr<Resource> resource);
    std::shared_ptr<Resource> get(ResourceId id) const;
    // Removes the entry; false when the id was not in the store.
    bool close(ResourceId id);
    // Drops every entry (at exit, and when a new document is shown). Reservations stay.
    void clear();
    std::size_t size() const;

    // Memory a page's object keeps outside the store (an image's pixels that a menu icon keeps
    // after the image's own id is closed) is charged against the store's bytes for as long as
    // the reservation lives, and may outlive the store. Fails, reserving nothing, past the bound.
    using Reservation = std::shared_ptr<const void>;
    Result<Reservation> reserve(std::size_t bytes);

private:
    struct Entries {
        std::unordered_map<ResourceId, std::shared_ptr<Resource>> objects;
        std::size_t bytes = 0;    // charged by the objects
        std::size_t reserved = 0; // charged by reservations
    };
    Error tooManyBytes() const;

    IdSource idSource_;
    ResourceLimits limits_;
    // Shared with the reservations, which give their bytes back when they go.
    std::shared_ptr<Guarded<Entries>> entries_ = std::make_shared<Guarded<Entries>>();
};

// Four bytes from the operating system's entropy source.
ResourceId randomResourceId();

} // namespace dovrel
