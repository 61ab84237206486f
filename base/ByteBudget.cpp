// Leases on a shared byte budget.
#include "base/ByteBudget.h"

#include <utility>

namespace dovrel {

// Lets leases draw bytes from one shared count and return them. A lease reserves through take,
// which retries when another thread changes the count, and enlarges its own size only on success.
// Moving a lease carries its bytes along, leaving the source none to return.
bool ByteBudget::take(std::size_t bytes) {
    std::size_t used = used_.load(std::memory_order_relaxed);
    do {
        // Subtracting avoids the overflow used + bytes could hit: with limit 100 and 90 used, 20
        // is refused because 20 > 10.
        if (bytes > limit_ - used) {
            return false;
        }
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

ByteBudget::Lease::Lease(Lease&& other) noexcept
    : budget_(std::move(other.budget_)), size_(std::exchange(other.size_, 0)) {}

ByteBudget::Lease& ByteBudget::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        budget_ = std::move(other.budget_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool ByteBudget::Lease::grow(std::size_t bytes) {
    if (budget_ && !budget_->take(bytes)) {
        return false;
    }
    size_ += bytes;
    return true;
}

void ByteBudget::Lease::release() {
    if (budget_ && size_ > 0) {
        budget_->give(size_);
    }
    size_ = 0;
}

} // namespace dovrel
