// The worker pool and the UI hand-off.
#include "base/TaskPool.h"

#include "bridge/BridgeResponder.h"
#include "platform/headless/HeadlessEventLoop.h"

#include <atomic>
#include <gtest/gtest.h>

namespace dovrel {
namespace {

// An event loop whose UI thread is a real thread, so that hand-offs cross threads.
class ThreadedLoop final : public EventLoop {
public:
    ThreadedLoop() : thread_([this] { loop(); }) {}
    ~ThreadedLoop() override {
        // Ending the loop is itself a task, so whatever was posted earlier runs first, and `done_`
        // is written on the loop's own thread. The join must follow before the members are
        // destroyed.
        post([this] { done_ = true; });
        thread_.join();
    }
    bool onMainThread() const override { return true; }
    Result<void> initialise(std::string_view, std::string_view) override { return {}; }
    Result<LaunchRole> claimSingleInstance(std::string_view) override { return LaunchRole::Only; }
    Result<void> releaseSingleInstance() override { return {}; }
    bool isUiThread() const override { return std::this_thread::get_id() == thread_.get_id(); }
    void post(std::function<void()> task) override {
        {
            // The lock ends with this block, before the notification, so the woken thread does not
            // run straight into a held mutex.
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }
    int run(EventLoopHandler&) override { return 0; }
    void quit(int) override {}

private:
    void loop() {
        while (!done_) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                // The condition covers both a wake-up without cause and a task posted before the
                // wait began.
                wake_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs with the mutex released, so a task may itself call `post()`; with the lock held
            // that would deadlock.
            task();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    // Needs no lock: once the thread has started, only tasks and the loop on that thread touch it.
    bool done_ = false;
    // Must stay the last member. The thread starts in the constructor and uses the mutex, queue
    // and flag at once, so they have to be constructed before it.
    std::thread thread_;
};

TEST(TaskPool, RunsEveryTaskOffTheCallingThread) {
    std::atomic<int> ran{0};
    std::atomic<bool> sawCaller{false};
    const auto caller = std::this_thread::get_id();
    {
        TaskPool pool(3);
        for (int i = 0; i < 200; ++i) {
            pool.spawn([&] {
                sawCaller = sawCaller || std::this_thread::get_id() == caller;
                ++ran;
            });
        }
    } // joins after the queue is drained
    EXPECT_EQ(ran, 200);
    EXPECT_FALSE(sawCaller);
}

TEST(TaskPool, HandsUiWorkToTheUiThreadAndTheResultBack) {
    ThreadedLoop ui;
    TaskPool pool(2);
    std::promise<std::pair<bool, int>> outcome;
    pool.spawn([&] {
        // The worker blocks here until the UI thread has run the lambda. The result is 42 only if
        // it ran there, otherwise -1.
        int value = onUiThread(ui, [&] { return ui.isUiThread() ? 42 : -1; });
        outcome.set_value({ui.isUiThread(), value});
    });
    auto [onUi, value] = outcome.get_future().get();
    EXPECT_FALSE(onUi);
    EXPECT_EQ(value, 42);
}

TEST(TaskPool, ResponderDeliversOnTheUiThreadOnce) {
    ThreadedLoop ui;
    TaskPool pool(2);
    std::promise<bool> deliveredOnUi;
    std::atomic<int> deliveries{0};
    auto responder = std::make_shared<BridgeResponder>(ui, [&](BridgeResponse) {
        ++deliveries;
        // A promise can be set only once, so a second delivery would throw here as well as raise
        // the count.
        deliveredOnUi.set_value(ui.isUiThread());
    });
    std::promise<std::pair<bool, bool>> used;
    pool.spawn([&] {
        bool first = responder->respond(BridgeResponse::ok(1));
        // The second answer is refused at the call, with false, whether or not the first has been
        // delivered yet.
        bool second = responder->respond(BridgeResponse::ok(2));
        used.set_value({first, second});
    });
    EXPECT_EQ(used.get_future().get(), (std::pair{true, false}));
    EXPECT_TRUE(deliveredOnUi.get_future().get());
    // Tasks run in the order they were posted, so waiting for this empty one makes the count below
    // final.
    onUiThread(ui, [] { return 0; }); // everything posted before has run
    EXPECT_EQ(deliveries, 1);
}

TEST(TaskPool, AWorkerIsNotLeftWaitingWhenTheLoopHasEndedAndDropsItsWork) {
    // A loop that has ended: whatever is posted is dropped unrun, from the posting thread.
    struct EndedLoop final : UiHandOff {
        bool isUiThread() const override { return false; }
        // Destroys the task without running it. The waiting worker can learn of this only through
        // the destruction of what the task holds.
        void post(std::function<void()> task) override { task = nullptr; }
    } ended;
    TaskPool pool(1);
    std::promise<std::string> outcome;
    pool.spawn([&] {
        // The lambda returns a `Result`, which gives `onUiThread` a way to report the dropped work
        // as an error.
        Result<int> r = onUiThread(ended, []() -> Result<int> { return 1; });
        outcome.set_value(r ? "ran" : r.error().description);
    });
    // If the worker were left waiting, `get()` would block and the test would hang here rather
    // than fail.
    EXPECT_EQ(outcome.get_future().get(), "the application is ending");
}

} // namespace
} // namespace dovrel
