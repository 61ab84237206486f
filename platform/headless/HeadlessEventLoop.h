// Thread: UI, except `post` (any). An in-memory event loop: runs posted tasks in order on the
// calling thread, and stops when it is told to quit or runs out of work (so a test can never hang
// on it).
#pragma once

#include "base/Guarded.h"
#include "platform/EventLoop.h"

#include <deque>
#include <optional>
#include <string>
#include <thread>

namespace dovrel {

class HeadlessEventLoop final : public EventLoop {
public:
    bool onMainThread() const override { return onMainThread_; }
    Result<void> initialise(std::string_view applicationId,
                            std::string_view applicationName) override;
    Result<LaunchRole> claimSingleInstance(std::string_view instanceName) override;
    Result<void> releaseSingleInstance() override;
    bool isUiThread() const override { return std::this_thread::get_id() == uiThread_; }
    void post(std::function<void()> task) override;
    int run(EventLoopHandler& handler) override;
    void quit(int exitCode) override;

    // Driving hooks.
    void setOnMainThread(bool onMainThread) { onMainThread_ = onMainThread; }
    void failInitialiseWith(std::string description) {
        initialiseFailure_ = std::move(description);
    }
    // The user asks to quit / re-activates the application (while the loop runs).
    void requestQuit();
    void requestReopen(bool hasVisibleWindows);
    // Another launch of the program hands over to this one (while the loop runs).
    void launchAgain(const std::string& activationToken = "");
    // The next claim finds the instance already running elsewhere.
    void claimFindsAnotherInstance() { anotherInstance_ = true; }
    // Runs the tasks queued so far, and those they queue, until none is left (UI thread).
    void runPending();

    // Inspection.
    bool running() const { return handler_ != nullptr; }
    bool endedIdle() const { return endedIdle_; }
    bool quitCalled() const { return quitCode_.has_value(); }
    const std::string& applicationId() const { return applicationId_; }
    const std::string& applicationName() const { return applicationName_; }
    const std::string& claimedInstance() const { return claimedInstance_; }
    // How often the claimed name was given up.
    int releases() const { return releases_; }

private:
    bool runOne();

    bool onMainThread_ = true;
    std::optional<std::string> initialiseFailure_;
    std::thread::id uiThread_ = std::this_thread::get_id();
    Guarded<std::deque<std::function<void()>>> tasks_;
    EventLoopHandler* handler_ = nullptr;
    std::optional<int> quitCode_;
    bool endedIdle_ = false;
    bool anotherInstance_ = false;
    std::string applicationId_;
    std::string applicationName_;
    std::string claimedInstance_;
    int releases_ = 0;
};

} // namespace dovrel
