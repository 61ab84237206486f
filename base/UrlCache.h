// Thread: owner. A few recently parsed URLs, kept by their text. The bridge sees the same handful
// of addresses (the page's origin, its frame, the commands it calls) on every call; parsing them
// again each time was a measurable part of the shell's work per call.
#pragma once

#include "base/Url.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovrel {

class UrlCache {
public:
    explicit UrlCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    // The parsed URL of `text`, or nullptr when it is not a valid URL (failures are not kept).
    // The pointer stays valid until the next call.
    const Url* parse(std::string_view text);

private:
    std::size_t capacity_;
    std::size_t next_ = 0; // the entry replaced next once the cache is full
    std::vector<std::pair<std::string, Url>> entries_;
};

} // namespace dovrel
