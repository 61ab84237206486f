// The worker pool.
#include "base/TaskPool.h"

namespace dovrel {

// Runs queued tasks on threads that share one locked queue and sleep on one condition variable.
// Destruction sets the stop flag, wakes them all and joins them.
TaskPool::TaskPool(std::size_t workers) {
    for (std::size_t i = 0; i < workers; ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

TaskPool::~TaskPool() {
    queue_.lock()->stopping = true;
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void TaskPool::spawn(std::function<void()> task) {
    queue_.lock()->tasks.push_back(std::move(task));
    wake_.notify_one();
}

void TaskPool::work() {
    while (true) {
        std::function<void()> task;
        {
            auto queue = queue_.lock();
            queue.wait(wake_, [&] { return queue->stopping || !queue->tasks.empty(); });
            if (queue->tasks.empty()) {
                return; // stopping, and nothing left to do
            }
            // Moved out so that the lock is released before the task runs: other workers go on,
            // and a task may itself call spawn.
            task = std::move(queue->tasks.front());
            queue->tasks.pop_front();
        }
        task();
    }
}

} // namespace dovrel
