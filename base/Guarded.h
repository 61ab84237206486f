// Thread: any. A value and the mutex that guards it, kept together so that a reader sees what a
// lock protects and code cannot reach the value without taking it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>

namespace dovrel {

template <typename T>
class Guarded {
public:
    // The value, locked while this view lives.
    template <typename V>
    class Locked {
    public:
        Locked(std::mutex& mutex, V& value) : lock_(mutex), value_(value) {}
        V* operator->() const { return &value_; }
        V& operator*() const { return value_; }
        // Waits on `condition` (releasing the lock meanwhile) until `ready()` holds.
        template <typename Ready>
        void wait(std::condition_variable& condition, Ready ready) {
            condition.wait(lock_, std::move(ready));
        }

    private:
        std::unique_lock<std::mutex> lock_;
        V& value_;
    };

    template <typename... Args>
    explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}

    Locked<T> lock() { return Locked<T>(mutex_, value_); }
    Locked<const T> lock() const { return Locked<const T>(mutex_, value_); }

private:
    mutable std::mutex mutex_;
    T value_;
};

} // namespace dovrel
