// The application core: owns the context, the services, the invoke key and the windows; runs the
// launch sequence, the "ready" point, the two exit paths and exit processing.
#pragma once

#include "app/AppContext.h"
#include "app/MainWindow.h"
#include "app/ProcessControl.h"
#include "app/ScriptBatches.h"
#include "base/ByteBudget.h"
#include "base/UrlCache.h"
#include "bridge/Channel.h"
#include "bridge/CommandCall.h"
#include "bridge/Dispatcher.h"
#include "bridge/Events.h"
#include "bridge/InputLimits.h"
#include "bridge/ResourceStore.h"
#include "bridge/ServiceList.h"
#include "platform/Platform.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dovrel {

enum class AppState { Starting, Built, Launched, Ready, Exiting };

class Application final : public EventLoopHandler,
                          public CallEnvironment,
                          public ScriptSink,
                          WindowObserver,
                          WebViewObserver {
public:
    Application(const Platform& platform, ProcessControl& process,
                std::shared_ptr<const AppContext> context, ServiceList services,
                std::string invokeKey, std::string bridgeScript);
    ~Application() override;

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    AppState state() const { return state_; }
    const AppContext& context() const override { return *context_; }
    const ServiceList& services() const { return services_; }
    const std::string& invokeKey() const { return invokeKey_; }
    const std::string& bridgeScript() const { return bridgeScript_; }
    const ByteBudget& requestBytes() const { return *requestBytes_; }
    ResourceStore& resources() { return resources_; }
    ResourceStore& applicationResources() override { return resources_; }

    // Adds a service while the application is being built (same-name entries are replaced).
    void registerService(Service service) { services_.registerService(std::move(service)); }
    // Runs each service's setup step and attaches the bridge; on success the application is
    // built.
    Result<void> finishBuilding();

    // Runs the event loop until the application ends, then ends the process.
    void run();

    // Called with the "exit" event during exit processing.
    void addExitListener(std::function<void()> listener);

    NativeWindow* window(const std::string& label) const;
    NativeWebView* webview(const std::string& label) const;
    ResourceStore* windowResources(const std::string& label) override;
    ResourceStore* webviewResources(const std::string& label) override;
    ChannelQueue& channelQueue() override { return channelQueue_; }
    ScriptSink& scriptSink() override { return *this; }
    EventBus& events() override { return events_; }
    // The document the web view `label` shows now (instance 0 when there is no such web view).
    PageAddress currentPage(const std::string& label) const;
    // ScriptSink
    void evaluate(const PageAddress& page, std::string script) override;
    void runCallback(const PageAddress& page, CallbackCall call) override;
    std::vector<std::string> windowLabels() const;

    // Destroys a window and its web view; the last one gone ends the application.
    void destroyWindow(const std::string& label);

    // The quit path: exit processing, then the process ends with status 0. Cannot be refused.
    void quit();

    // EventLoopHandler
    void onLaunched() override;
    void onReopen(bool hasVisibleWindows) override;
    void onQuitRequested() override;

private:
    struct WindowEntry {
        AppWindow native;
        std::uint64_t generation = 0;
        ResourceStore windowResources;
        ResourceStore webviewResources;
    };

    // WindowObserver
    void onCloseRequested(NativeWindow& window) override;
    void onDestroyed(NativeWindow& window) override;
    void onResized(NativeWindow& window, PhysicalSize size) override;
    void onMoved(NativeWindow& window, PhysicalPosition position) override;
    void onFocusChanged(NativeWindow& window, bool focused) override;
    void onScaleFactorChanged(NativeWindow& window, double scale, PhysicalSize size) override;
    void onThemeChanged(NativeWindow& window, Theme theme) override;
    void onFileDrag(NativeWindow& window, const FileDragEvent& drag) override;
    // WebViewObserver
    void onSchemeRequest(NativeWebView& view, SchemeRequest request,
                         std::unique_ptr<SchemeResponder> responder) override;
    void onScriptMessage(NativeWebView& view, std::string body, std::string frameUrl,
                         DocumentNumber document) override;
    void onDocumentCommitted(NativeWebView& view) override;
    // The page `page` is its web view's document from now on.
    void openDocument(const PageAddress& page);

    // Runs `work` now when on the UI thread, else posts it there.
    void onUiThread(std::function<void()> work);
    void createStartupWindows();
    // Emits a built-in event of the window `window` to its subscribers.
    void emitWindowEvent(const NativeWindow& window, std::string_view event,
                         const nlohmann::ordered_json& payload);
    std::vector<UserScript> pageScriptsFor(const WindowSettings& settings) const;
    void requestExit();
    void exitProcessing();

    Platform platform_;
    ProcessControl& process_;
    std::shared_ptr<const AppContext> context_;
    ServiceList services_;
    std::string invokeKey_;
    std::string bridgeScript_;
    AppState state_ = AppState::Starting;
    ResourceStore resources_;
    std::map<std::string, std::unique_ptr<WindowEntry>> windows_;
    // Windows destroyed from inside a native callback, released at the next safe point.
    std::vector<std::unique_ptr<WindowEntry>> retired_;
    std::vector<std::function<void()>> exitListeners_;
    std::unique_ptr<Dispatcher> dispatcher_;
    ChannelQueue channelQueue_;
    EventBus events_{*this};
    ScriptBatches scripts_;
    std::uint64_t generations_ = 0;
    // Addresses the bridge parses on every call (the sending page, its origin, the command's
    // address) repeat from call to call: parsing them each time was a tenth of the shell's work.
    UrlCache bridgeUrls_{16};
    // Bytes of request bodies and script messages held until their calls are done, over all web
    // views; the web views collect scheme request bodies against it too.
    std::shared_ptr<ByteBudget> requestBytes_ =
        std::make_shared<ByteBudget>(kMaxRequestBytesInFlight);
};

} // namespace dovrel
