// Thread: UI, except `isUiThread` and `post` (any). The GTK main loop as the application's event
// loop.
#pragma once

#include "platform/EventLoop.h"

#include <optional>
#include <thread>

namespace dovrel {

class GtkEventLoop final : public EventLoop {
public:
    bool onMainThread() const override;
    Result<void> initialise() override;
    bool isUiThread() const override;
    void post(std::function<void()> task) override;
    int run(EventLoopHandler& handler) override;
    void quit(int exitCode) override;

    // The quit shortcut and menu item land here; the handler ends the process.
    void requestQuit();
    // True once quit() was called.
    bool quitRequested() const { return quitCode_.has_value(); }

private:
    std::optional<std::thread::id> uiThread_;
    EventLoopHandler* handler_ = nullptr;
    std::optional<int> quitCode_;
    bool running_ = false;
};

} // namespace dovrel
