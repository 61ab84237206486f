// Asynchronous commands run here: a fixed pool of worker threads, and the hand-off of
// window-system work to the UI thread with the result handed back.
#pragma once

#include "base/Error.h"
#include "base/Guarded.h"
#include "base/UiHandOff.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace dovrel {

// Thread: any. Where asynchronous work is started.
class TaskSpawner {
public:
    virtual ~TaskSpawner() = default;
    virtual void spawn(std::function<void()> task) = 0;
};

// Thread: any. A fixed pool of worker threads.
class TaskPool final : public TaskSpawner {
public:
    explicit TaskPool(std::size_t workers = std::max(2u, std::thread::hardware_concurrency()));
    // Finishes the tasks already queued, then joins the workers.
    ~TaskPool() override;

    void spawn(std::function<void()> task) override;

private:
    void work();

    struct Queue {
        std::deque<std::function<void()>> tasks;
        bool stopping = false;
    };
    Guarded<Queue> queue_;
    std::condition_variable wake_;
    std::vector<std::thread> workers_;
};

namespace detail {
template <typename T>
inline constexpr bool isResult = false;
template <typename T>
inline constexpr bool isResult<Result<T>> = true;
} // namespace detail

// Runs `work` on the UI thread and returns its result to the calling thread, which waits for it.
// On the UI thread itself it runs at once (waiting there would never end). When the event loop has
// ended and drops the work unrun, a `Result` answers "the application is ending" (other types
// throw std::future_error), so no worker waits for ever. Thread: any.
template <typename F>
auto onUiThread(UiHandOff& loop, F&& work) -> std::invoke_result_t<F> {
    using T = std::invoke_result_t<F>;
    if (loop.isUiThread()) {
        return work();
    }
    auto task = std::make_shared<std::packaged_task<T()>>(std::forward<F>(work));
    std::future<T> result = task->get_future();
    // Only the posted work holds the task: dropping it unrun breaks the promise.
    loop.post([task = std::move(task)] { (*task)(); });
    if constexpr (detail::isResult<T>) {
        try {
            return result.get();
        } catch (const std::future_error&) {
            return fail("the application is ending");
        }
    } else {
        return result.get();
    }
}

} // namespace dovrel
