// The in-memory event loop.
#include "platform/headless/HeadlessEventLoop.h"

namespace dovrel {

Result<void> HeadlessEventLoop::initialise(std::string_view applicationId,
                                           std::string_view applicationName) {
    // A set failure is kept, so later calls fail too, and the ids and the UI thread stay as they
    // were.
    if (initialiseFailure_) {
        return fail(*initialiseFailure_);
    }
    applicationId_ = applicationId;
    applicationName_ = applicationName;
    uiThread_ = std::this_thread::get_id();
    return {};
}

Result<LaunchRole> HeadlessEventLoop::claimSingleInstance(std::string_view instanceName) {
    // Recorded even when the launch is handed over, so a later release counts in both cases.
    claimedInstance_ = instanceName;
    return anotherInstance_ ? LaunchRole::HandedOver : LaunchRole::Only;
}

Result<void> HeadlessEventLoop::releaseSingleInstance() {
    if (!claimedInstance_.empty()) {
        claimedInstance_.clear();
        ++releases_;
    }
    return {};
}

void HeadlessEventLoop::post(std::function<void()> task) {
    tasks_.lock()->push_back(std::move(task));
}

bool HeadlessEventLoop::runOne() {
    std::function<void()> task;
    {
        // The lock ends with this block, before the task runs, because a task may itself post and
        // take it again.
        auto tasks = tasks_.lock();
        if (tasks->empty()) {
            return false;
        }
        task = std::move(tasks->front());
        tasks->pop_front();
    }
    task();
    return true;
}

void HeadlessEventLoop::runPending() {
    // Ignores a quit: tasks queued behind the one that called it still run.
    while (runOne()) {
    }
}

int HeadlessEventLoop::run(EventLoopHandler& handler) {
    handler_ = &handler;
    // Drops a quit made before the run; one made in `onLaunched` counts, and then no task runs.
    quitCode_.reset();
    endedIdle_ = false;
    handler.onLaunched();
    while (!quitCode_) {
        if (!runOne()) {
            endedIdle_ = true;
            break;
        }
    }
    handler_ = nullptr;
    return quitCode_.value_or(0);
}

void HeadlessEventLoop::quit(int exitCode) {
    // The first code wins: `quit(3)` then `quit(0)` makes `run` return 3.
    if (!quitCode_) {
        quitCode_ = exitCode;
    }
}

void HeadlessEventLoop::requestQuit() {
    // Outside `run` there is no handler, and the request is dropped, not queued.
    if (handler_ != nullptr) {
        handler_->onQuitRequested();
    }
}

void HeadlessEventLoop::launchAgain(const std::string& activationToken) {
    if (handler_ != nullptr) {
        handler_->onLaunchedAgain(activationToken);
    }
}

void HeadlessEventLoop::requestReopen(bool hasVisibleWindows) {
    if (handler_ != nullptr) {
        handler_->onReopen(hasVisibleWindows);
    }
}

} // namespace dovrel
