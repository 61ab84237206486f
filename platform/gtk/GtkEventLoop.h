// Thread: UI, except `isUiThread` and `post` (any). The GTK main loop as the application's event
// loop.
#pragma once

#include "base/Guarded.h"
#include "platform/EventLoop.h"
#include "platform/gtk/GtkAppearance.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct _GApplication GApplication;

namespace dovrel {

class GtkEventLoop final : public EventLoop {
public:
    GtkEventLoop() = default;
    ~GtkEventLoop() override;
    GtkEventLoop(const GtkEventLoop&) = delete;
    GtkEventLoop& operator=(const GtkEventLoop&) = delete;

    bool onMainThread() const override;
    Result<void> initialise(std::string_view applicationId,
                            std::string_view applicationName) override;
    Result<LaunchRole> claimSingleInstance(std::string_view instanceName) override;
    Result<void> releaseSingleInstance() override;
    bool isUiThread() const override;
    void post(std::function<void()> task) override;
    int run(EventLoopHandler& handler) override;
    void quit(int exitCode) override;

    // The quit shortcut and menu item land here; the handler ends the process.
    void requestQuit();
    // True once quit() was called.
    bool quitRequested() const { return quitCode_.has_value(); }

    struct PostedTask;

private:
    // Tasks posted and not run yet. When the loop has ended, they are dropped without running
    // and later posts are dropped at once: a worker waiting for the UI thread then sees its
    // promise broken instead of waiting for a loop that will not run again.
    struct Posted {
        std::set<PostedTask*> pending;
        bool closed = false;
    };
    static void onActivate(void* application, void* data);
    static int runPostedTask(void* data);
    static void deletePostedTask(void* data);
    void closePosting();

    Guarded<Posted> posted_;
    // The unique application on the session bus, when this launch claimed it.
    GApplication* application_ = nullptr;
    // The tokens the launcher gave this launch (platform data key, token), read before GDK
    // starts and takes them out of the environment.
    std::vector<std::pair<std::string, std::string>> launchTokens_;
    std::optional<std::thread::id> uiThread_;
    // The desktop's light or dark style, followed from GTK's start on.
    std::unique_ptr<GtkAppearance> appearance_;
    EventLoopHandler* handler_ = nullptr;
    std::optional<int> quitCode_;
    bool running_ = false;
};

} // namespace dovrel
