// The process-wide menu id counter.
#include "menu/MenuIds.h"

#include <atomic>
#include <cstdint>

namespace dovrel::menu {

std::string nextId() {
    static std::atomic<std::uint64_t> counter{0};
    return std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
}

} // namespace dovrel::menu
