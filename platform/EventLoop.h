// The event loop of the UI thread: start-up, posting work to it, running and stopping it.
#pragma once

#include "base/Error.h"
#include "base/UiHandOff.h"

#include <functional>

namespace dovrel {

// What the loop reports to the application while it runs. All calls come on the UI thread.
class EventLoopHandler {
public:
    virtual ~EventLoopHandler() = default;
    // The loop runs and the application has become a regular, active application.
    virtual void onLaunched() = 0;
    // The user re-activated the application (dock or launcher click).
    virtual void onReopen(bool hasVisibleWindows) = 0;
    // The user asked to quit (menu Quit, the quit shortcut). Cannot be refused; the handler
    // runs exit processing and ends the process.
    virtual void onQuitRequested() = 0;
};

// Thread: UI, except `isUiThread` and `post`, which any thread may call.
class EventLoop : public UiHandOff {
public:
    virtual ~EventLoop() = default;

    // True on the process's main thread, where the loop must be created.
    virtual bool onMainThread() const = 0;
    // Connects to the window system. Fails, for instance, when there is no display.
    virtual Result<void> initialise() = 0;

    // Runs until quit(); returns the code given to quit().
    virtual int run(EventLoopHandler& handler) = 0;
    // Stops the loop; run() then returns `exitCode`.
    virtual void quit(int exitCode) = 0;
};

} // namespace dovrel
