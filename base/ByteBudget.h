// Thread: any. A number of bytes shared by many holders on any thread: a lease grows while the
// budget allows and gives its bytes back when it ends. Bounds what page input the shell holds at
// once.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace dovrel {

class ByteBudget {
public:
    explicit ByteBudget(std::size_t limit) : limit_(limit) {}

    class Lease {
    public:
        // A lease of no budget grows without bound.
        explicit Lease(std::shared_ptr<ByteBudget> budget = nullptr) : budget_(std::move(budget)) {}
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { release(); }

        // Takes `bytes` more; false, taking nothing, when the budget has not that much left.
        bool grow(std::size_t bytes);
        // Gives everything back.
        void release();

    private:
        std::shared_ptr<ByteBudget> budget_;
        std::size_t size_ = 0;
    };

    std::size_t used() const { return used_.load(std::memory_order_relaxed); }

private:
    bool take(std::size_t bytes);
    void give(std::size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }

    const std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

} // namespace dovrel
