// Thread: any. The headless backend's worker pool: each task is queued on the headless event
// loop and runs there in spawn order, so an asynchronous command answers later, as on a real
// pool, but in an order a unit test can rely on.
#pragma once

#include "base/TaskPool.h"
#include "platform/headless/HeadlessEventLoop.h"

namespace dovrel {

class HeadlessTaskSpawner final : public TaskSpawner {
public:
    explicit HeadlessTaskSpawner(HeadlessEventLoop& loop) : loop_(loop) {}
    void spawn(std::function<void()> task) override { loop_.post(std::move(task)); }

private:
    HeadlessEventLoop& loop_;
};

} // namespace dovrel
