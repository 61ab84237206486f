// Recently parsed URLs, replaced in turn once the cache is full.
#include "base/UrlCache.h"

namespace dovrel {

// The scan compares exact text, so two spellings of one URL take two entries. A hit does not
// reorder anything: replacement follows insertion, not use.
const Url* UrlCache::parse(std::string_view text) {
    for (const auto& [seen, url] : entries_) {
        if (seen == text) {
            return &url;
        }
    }
    auto parsed = Url::parse(text);
    if (!parsed) {
        return nullptr;
    }
    if (text.size() > kMaxKeptLength) {
        unkept_ = std::move(*parsed);
        return &*unkept_;
    }
    // Reached only for a short text not yet kept; a hit returns earlier and leaves unkept_ alone.
    unkept_.reset();
    if (entries_.size() < capacity_) {
        entries_.emplace_back(std::string(text), std::move(*parsed));
        return &entries_.back().second;
    }
    // With a capacity of 2, the third text replaces entry 0 and the fourth entry 1.
    auto& slot = entries_[next_];
    next_ = (next_ + 1) % capacity_;
    slot = {std::string(text), std::move(*parsed)};
    return &slot.second;
}

std::size_t UrlCache::keptTextBytes() const {
    std::size_t bytes = 0;
    for (const auto& [text, url] : entries_) {
        bytes += text.size();
    }
    return bytes;
}

} // namespace dovrel
