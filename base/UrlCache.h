// Thread: owner. A few recently parsed URLs, kept by their text. The bridge sees the same handful
// of addresses (the page's origin, its frame, the commands it calls) on every call; parsing them
// again each time was a measurable part of the shell's work per call.
#pragma once

#include "base/Url.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovrel {

class UrlCache {
public:
    explicit UrlCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    // Texts longer than this are parsed each time and never kept: what the cache holds stays a
    // few kilobytes whatever addresses a page sends.
    static constexpr std::size_t kMaxKeptLength = 2048;

    // The parsed URL of `text`, or nullptr when it is not a valid URL (failures are not kept).
    // The pointer stays valid until the next call.
    const Url* parse(std::string_view text);

    // The bytes of the texts it keeps (their parsed forms hold about as much again).
    std::size_t keptTextBytes() const;

private:
    std::size_t capacity_;
    std::optional<Url> unkept_; // the last text too long to keep
    std::size_t next_ = 0;      // the entry replaced next once the cache is full
    std::vector<std::pair<std::string, Url>> entries_;
};

} // namespace dovrel
