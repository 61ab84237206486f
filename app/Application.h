// Thread: UI. The application core: owns the context, the plugins, the invoke key and the
// application's state (windows, events, channels, page scripts); runs the launch sequence, the
// "ready" point, the two exit paths and exit processing. The carriers' glue lives in the bridge
// host, the window events' payloads beside the events.
#pragma once

#include "app/AppContext.h"
#include "app/HandOver.h"
#include "app/MainWindow.h"
#include "app/ProcessControl.h"
#include "app/WebViewPolicies.h"
#include "base/ByteBudget.h"
#include "bridge/BridgeHost.h"
#include "bridge/Channel.h"
#include "bridge/Events.h"
#include "bridge/InputLimits.h"
#include "bridge/Plugin.h"
#include "bridge/PluginDependencies.h"
#include "bridge/ResourceStore.h"
#include "bridge/ScriptBatches.h"
#include "bridge/WindowEvents.h"
#include "bridge/WindowRegistry.h"
#include "menu/ShownMenus.h"
#include "platform/Platform.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dovrel {

enum class AppState { Starting, Built, Launched, Ready, Exiting };

// What the application calls itself: the settings' overrides, else the package identity.
AppIdentity appIdentityOf(const AppContext& context);

class Application final : public EventLoopHandler, WindowObserver {
public:
    Application(const Platform& platform, ProcessControl& process,
                std::shared_ptr<const AppContext> context, PathEnvironment paths,
                std::string invokeKey, std::string bridgeScript);
    ~Application() override;

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    AppState state() const { return state_; }
    const AppContext& context() const { return *context_; }
    const PluginList& plugins() const { return plugins_; }
    const std::string& invokeKey() const { return invokeKey_; }
    const std::string& bridgeScript() const { return bridgeScript_; }
    const ByteBudget& requestBytes() const { return *requestBytes_; }
    // What the shell holds for pages between their calls: parked channel data, scripts not yet
    // evaluated, request bytes of calls in flight. All zero once a page's calls have settled.
    struct Backlog {
        std::size_t parkedChannelBytes = 0;
        std::size_t waitingScripts = 0;
        std::size_t requestBytes = 0;
        bool operator==(const Backlog&) const = default;
    };
    Backlog backlog() const {
        return {channelQueue_.parkedBytes(), scripts_.waiting(), requestBytes_->used()};
    }
    ResourceStore& resources() { return resources_; }
    WindowRegistry& windows() { return windows_; }
    EventBus& events() { return events_; }

    // What plugins are made from; valid as long as the application.
    PluginDependencies dependencies();
    // Adds a plugin while the application is being built (same-name entries are replaced).
    void addPlugin(Plugin plugin) { plugins_.add(std::move(plugin)); }
    // Runs each plugin's setup step and attaches the bridge; on success the application is
    // built.
    Result<void> finishBuilding();

    // Runs the event loop until the application ends, then ends the process.
    void run();

    // Builds the default application menu and installs it (before plugins are added, so that its
    // generated ids are the first ones).
    void installDefaultMenu();
    menu::ShownMenus& menus() { return menus_; }

    // Called with the "exit" event during exit processing.
    void addExitListener(std::function<void()> listener);

    NativeWindow* window(const std::string& label) const { return windows_.window(label); }
    NativeWebView* webview(const std::string& label) const { return windows_.webview(label); }

    // Destroys a window and its web view; the last one gone ends the application.
    void destroyWindow(const std::string& label);

    // The quit path: exit processing, then the process ends with status 0. Cannot be refused.
    void quit();

    // EventLoopHandler
    void onLaunched() override;
    void onReopen(bool hasVisibleWindows) override;
    void onLaunchedAgain(const std::string& activationToken) override;
    void onQuitRequested() override;

private:
    // WindowObserver
    void onCloseRequested(NativeWindow& window) override;
    void onDestroyed(NativeWindow& window) override;
    void onResized(NativeWindow& window, PhysicalSize size) override;
    void onMoved(NativeWindow& window, PhysicalPosition position) override;
    void onFocusChanged(NativeWindow& window, bool focused) override;
    void onScaleFactorChanged(NativeWindow& window, double scale, PhysicalSize size) override;
    void onThemeChanged(NativeWindow& window, Theme theme) override;
    void onFileDrag(NativeWindow& window, const FileDragEvent& drag) override;

    void createStartupWindows();
    // How the web views' policy starts the program again in safe graphics mode; nothing when
    // that cannot change anything for this process.
    std::function<Result<void>()> safeGraphicsRestart();
    // Whether the access rules trust the page at `url` in the main window.
    bool trustedPage(std::string_view url) const;
    // Brings the first window of the settings forward, with the desktop's token for the user's
    // action ("" for none).
    void presentMainWindow(const std::string& activationToken);
    std::vector<UserScript> pageScriptsFor(const WindowSettings& settings) const;
    void requestExit();
    void exitProcessing();

    Platform platform_;
    ProcessControl& process_;
    std::shared_ptr<const AppContext> context_;
    AppIdentity identity_;
    PathEnvironment paths_;
    std::string invokeKey_;
    std::string bridgeScript_;
    AppState state_ = AppState::Starting;
    ResourceStore resources_;
    WindowRegistry windows_;
    // Windows destroyed from inside a native callback, released at the next safe point.
    std::vector<std::unique_ptr<WindowRegistry::Entry>> retired_;
    std::vector<std::function<void()>> exitListeners_;
    ScriptBatches scripts_;
    ChannelQueue channelQueue_{ChannelQueue::kDefaultLimit, [this](std::string_view line) {
                                   process_.writeError(line);
                               }};
    EventBus events_{scripts_};
    WindowEvents windowEvents_{events_};
    menu::MenuNodes menuNodes_;
    menu::ShownMenus menus_;
    // After what plugins use (scripts, channels, events, windows), so that it goes before them:
    // a plugin's state may hold channels, whose end is sent as the plugin goes.
    PluginList plugins_;
    // Bytes of request bodies and script messages held until their calls are done, over all web
    // views; the web views collect scheme request bodies against it too.
    std::shared_ptr<ByteBudget> requestBytes_ =
        std::make_shared<ByteBudget>(kMaxRequestBytesInFlight);
    std::unique_ptr<BridgeHost> bridge_;
    ShellWebViewPolicy webviewPolicy_;
    HandOverPresents handOvers_;
};

} // namespace dovrel
