// The event loop of the UI thread: start-up, posting work to it, running and stopping it.
#pragma once

#include "base/Error.h"
#include "base/UiHandOff.h"

#include <functional>
#include <string>
#include <string_view>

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
    // The user started the program again while this instance runs; that launch has ended and
    // handed over to this one, which brings its window to the user. `activationToken` is what the
    // launcher gave that launch to pass on (an X11 start-up id or a Wayland activation token),
    // as the other process sent it; empty when there was none.
    virtual void onLaunchedAgain(const std::string& activationToken) = 0;
};

// Whether this launch runs the application or handed over to one already running.
enum class LaunchRole { Only, HandedOver };

// Thread: UI, except `isUiThread` and `post`, which any thread may call.
class EventLoop : public UiHandOff {
public:
    virtual ~EventLoop() = default;

    // True on the process's main thread, where the loop must be created.
    virtual bool onMainThread() const = 0;
    // Connects to the window system as the application `applicationId` (the window class the
    // system groups windows and launchers by), named `applicationName` where the system shows
    // the application (screen readers announce it). Fails, for instance, when there is no
    // display.
    virtual Result<void> initialise(std::string_view applicationId,
                                    std::string_view applicationName) = 0;
    // Makes this launch the one running instance of `instanceName` in the user's session. When
    // another launch already runs it, that one is told (onLaunchedAgain) and the answer is
    // HandedOver: this launch ends without a window. Where the system hands second launches to
    // the running program itself, or nothing can tell (no session bus), the answer is Only; an
    // error says the session could not be asked, and the launch may run on its own.
    virtual Result<LaunchRole> claimSingleInstance(std::string_view instanceName) = 0;
    // Gives up the name claimed by claimSingleInstance, so that the program's next image (which
    // replaces this one in the same process) can claim it: once this returns, the name is free.
    // Nothing to do when this launch holds none.
    virtual Result<void> releaseSingleInstance() = 0;

    // Runs until quit(); returns the code given to quit().
    virtual int run(EventLoopHandler& handler) = 0;
    // Stops the loop; run() then returns `exitCode`.
    virtual void quit(int exitCode) = 0;
};

} // namespace dovrel
