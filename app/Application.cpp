// The application core's lifecycle: built -> launched -> ready -> exiting.
#include "app/Application.h"

#include "base/Utf8.h"
#include "bridge/InputLimits.h"
#include "bridge/PageScriptAssembly.h"
#include "bridge/SchemeCarrier.h"
#include "bridge/ScriptMessageCarrier.h"

#include <cmath>
#include <variant>

namespace dovrel {

Application::Application(const Platform& platform, ProcessControl& process,
                         std::shared_ptr<const AppContext> context, ServiceList services,
                         std::string invokeKey, std::string bridgeScript)
    : platform_(platform), process_(process), context_(std::move(context)),
      services_(std::move(services)), invokeKey_(std::move(invokeKey)),
      bridgeScript_(std::move(bridgeScript)),
      scripts_(platform_.eventLoop, [this](const PageAddress& page) -> NativeWebView* {
          auto it = windows_.find(page.webview);
          if (it == windows_.end() || it->second->generation != page.instance) {
              return nullptr;
          }
          NativeWebView* view = it->second->native.webview.get();
          return view != nullptr && view->document() == page.document ? view : nullptr;
      }) {}

Application::~Application() = default;

Result<void> Application::finishBuilding() {
    if (auto done = services_.runSetup(); !done) {
        return done;
    }
    // Pages are classified against the start page when the frontend is a URL.
    std::optional<Url> base;
    if (const auto* url = std::get_if<Url>(&context_->settings().frontendUrl)) {
        base = *url;
    }
    dispatcher_ = std::make_unique<Dispatcher>(
        invokeKey_, context_->accessRules(), OriginClassifier(std::move(base)), services_, *this,
        [this](std::string_view line) { process_.writeError(line); });
    state_ = AppState::Built;
    return {};
}

void Application::run() {
    int exitCode = platform_.eventLoop.run(*this);
    if (state_ == AppState::Exiting) {
        return; // the quit path already ended the process
    }
    exitProcessing();
    process_.exit(exitCode);
}

void Application::addExitListener(std::function<void()> listener) {
    exitListeners_.push_back(std::move(listener));
}

void Application::onLaunched() {
    state_ = AppState::Launched;
    createStartupWindows();
}

void Application::createStartupWindows() {
    for (const WindowSettings& settings : context_->settings().windows) {
        if (!settings.create) {
            continue;
        }
        auto created =
            createMainWindow(platform_, settings, *context_, pageScriptsFor(settings),
                             {*this, *this}, RequestBodyLimits{kMaxRequestBody, requestBytes_});
        if (!created) {
            process_.abort("Failed to setup app: " + created.error().description);
            return;
        }
        auto entry = std::make_unique<WindowEntry>();
        entry->native = std::move(*created);
        entry->generation = ++generations_;
        windows_[settings.label] = std::move(entry);
        // A backend may have committed the first document already, before the entry existed.
        if (const PageAddress page = currentPage(settings.label); page.document != 0) {
            openDocument(page);
        }
    }
    state_ = AppState::Ready;
}

std::vector<UserScript> Application::pageScriptsFor(const WindowSettings& settings) const {
    PageScriptInputs inputs;
    inputs.osName = platform_.os.osName;
    inputs.windowLabel = settings.label;
    inputs.webviewLabel = settings.label; // each window has one web view of the same label
    inputs.freezePrototype = context_->settings().security.freezeObjectPrototype;
    inputs.useHttpsScheme = settings.useHttpsScheme;
    for (const Service& service : services_.services()) {
        if (service.pageScript) {
            inputs.pluginScripts.push_back(*service.pageScript);
        }
    }
    if (context_->settings().globalPageApi && context_->globalApiScripts()) {
        inputs.globalApiScripts = *context_->globalApiScripts();
    }
    return assemblePageScripts(bridgeScript_, inputs);
}

void Application::onReopen(bool) {
    // Re-activation changes nothing: the window that exists stays as it is.
}

void Application::onQuitRequested() {
    quit();
}

void Application::quit() {
    if (state_ == AppState::Exiting) {
        return;
    }
    exitProcessing();
    process_.exit(0);
    // Only reached when process control does not end the process (tests): stop the loop too.
    platform_.eventLoop.quit(0);
}

NativeWindow* Application::window(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second->native.window.get();
}

NativeWebView* Application::webview(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second->native.webview.get();
}

ResourceStore* Application::windowResources(const std::string& label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : &it->second->windowResources;
}

ResourceStore* Application::webviewResources(const std::string& label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : &it->second->webviewResources;
}

PageAddress Application::currentPage(const std::string& label) const {
    auto it = windows_.find(label);
    if (it == windows_.end() || !it->second->native.webview) {
        return PageAddress{label, 0, 0};
    }
    return PageAddress{label, it->second->generation, it->second->native.webview->document()};
}

void Application::onUiThread(std::function<void()> work) {
    if (platform_.eventLoop.isUiThread()) {
        work();
    } else {
        platform_.eventLoop.post(std::move(work));
    }
}

void Application::evaluate(const PageAddress& page, std::string script) {
    // A script for a page that has gone is dropped when it would be evaluated.
    onUiThread([this, page, script = std::move(script)]() mutable {
        scripts_.add(page, std::move(script));
    });
}

void Application::runCallback(const PageAddress& page, CallbackCall call) {
    onUiThread([this, page, call = std::move(call)]() mutable {
        scripts_.addCallback(page, std::move(call));
    });
}

void Application::onDocumentCommitted(NativeWebView& view) {
    auto it = windows_.find(view.label());
    if (it == windows_.end() || it->second->native.webview.get() != &view) {
        return; // still being created: the window entry opens its first document itself
    }
    openDocument(currentPage(view.label()));
}

void Application::openDocument(const PageAddress& page) {
    // What the earlier document subscribed to or had parked can reach no later page.
    events_.openDocument(page);
    channelQueue_.openDocument(page);
}

std::vector<std::string> Application::windowLabels() const {
    std::vector<std::string> labels;
    for (const auto& [label, entry] : windows_) {
        labels.push_back(label);
    }
    return labels;
}

void Application::destroyWindow(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) {
        return;
    }
    // The web view goes first: it lives inside the window.
    it->second->native.webview.reset();
    it->second->native.window->destroy(); // onDestroyed retires the entry
    // Back outside the native destroy call: the retired window objects can go now.
    retired_.clear();
}

void Application::onCloseRequested(NativeWindow& window) {
    const std::string label = window.label();
    // A page listening for this window's close requests decides itself; the event goes out
    // either way.
    const bool takenOver = events_.closeRequestTakenOver(label);
    emitWindowEvent(window, events::kCloseRequested, nullptr);
    if (!takenOver) {
        destroyWindow(label);
    }
}

void Application::emitWindowEvent(const NativeWindow& window, std::string_view event,
                                  const nlohmann::ordered_json& payload) {
    events_.emitJson(event, payloadText(payload), EventFilter::window(window.label()));
}

void Application::onResized(NativeWindow& window, PhysicalSize size) {
    emitWindowEvent(window, events::kResized,
                    nlohmann::ordered_json{{"width", size.width}, {"height", size.height}});
}

void Application::onMoved(NativeWindow& window, PhysicalPosition position) {
    emitWindowEvent(window, events::kMoved,
                    nlohmann::ordered_json{{"x", position.x}, {"y", position.y}});
}

void Application::onFocusChanged(NativeWindow& window, bool focused) {
    emitWindowEvent(window, focused ? events::kFocus : events::kBlur, nullptr);
}

void Application::onScaleFactorChanged(NativeWindow& window, double scale, PhysicalSize size) {
    using Ordered = nlohmann::ordered_json;
    Ordered factor = std::isfinite(scale) ? Ordered(scale) : Ordered();
    emitWindowEvent(window, events::kScaleChanged,
                    Ordered{{"scaleFactor", factor},
                            {"size", Ordered{{"width", size.width}, {"height", size.height}}}});
}

void Application::onThemeChanged(NativeWindow& window, Theme theme) {
    emitWindowEvent(window, events::kThemeChanged,
                    nlohmann::ordered_json(theme == Theme::Dark ? "dark" : "light"));
}

void Application::onFileDrag(NativeWindow& window, const FileDragEvent& drag) {
    // The window's one web view carries the window's label, so drags go to that label.
    const EventFilter filter =
        EventFilter::to({.kind = EventTarget::Kind::AnyLabel, .label = window.label()});
    using Ordered = nlohmann::ordered_json;
    const Ordered position = {{"x", drag.position.x}, {"y", drag.position.y}};
    switch (drag.kind) {
    case FileDragEvent::Kind::Enter:
        events_.emitJson(events::kDragEnter,
                         payloadText(Ordered{{"paths", drag.paths}, {"position", position}}),
                         filter);
        break;
    case FileDragEvent::Kind::Over:
        events_.emitJson(events::kDragOver, payloadText(Ordered{{"position", position}}), filter);
        break;
    case FileDragEvent::Kind::Drop:
        events_.emitJson(events::kDragDrop,
                         payloadText(Ordered{{"paths", drag.paths}, {"position", position}}),
                         filter);
        break;
    case FileDragEvent::Kind::Leave:
        events_.emitJson(events::kDragLeave, "null", filter);
        break;
    }
}

void Application::onDestroyed(NativeWindow& window) {
    auto it = windows_.find(window.label());
    if (it == windows_.end() || it->second->native.window.get() != &window) {
        return; // not one of ours (a window whose creation failed half-way)
    }
    // The native object is still inside its own destroy call, so it is retired, not deleted.
    retired_.push_back(std::move(it->second));
    windows_.erase(it);
    // The web view went with its window: its parked messages and subscriptions go too.
    channelQueue_.dropWebview(window.label());
    events_.dropWebview(window.label());
    emitWindowEvent(window, events::kDestroyed, nullptr);
    if (windows_.empty()) {
        requestExit();
    }
}

void Application::requestExit() {
    // Nothing in this program prevents the exit: the loop stops, run() does exit processing.
    platform_.eventLoop.quit(0);
}

void Application::exitProcessing() {
    state_ = AppState::Exiting;
    for (const auto& listener : exitListeners_) {
        listener();
    }
    // No tray icons exist in this program, so there are none to remove.
    resources_.clear();
    for (auto& [label, entry] : windows_) {
        entry->windowResources.clear();
        entry->webviewResources.clear();
    }
}

void Application::onSchemeRequest(NativeWebView& view, SchemeRequest request,
                                  std::unique_ptr<SchemeResponder> responder) {
    if (request.url.starts_with("shell:")) {
        // The application's own scheme: no asset is compiled in, so every lookup misses.
        const std::string path = normalizedAssetPath(request.url);
        std::string allowOrigin = "null";
        if (const auto* start = std::get_if<Url>(&context_->settings().frontendUrl)) {
            allowOrigin = start->origin();
        }
        responder->respond(assetNotFoundAnswer(path, allowOrigin));
        return;
    }
    const std::string label = view.label();
    auto entry = windows_.find(label);
    const bool exists = entry != windows_.end() && entry->second->native.webview.get() == &view;
    const PageAddress page{label, exists ? entry->second->generation : 0, request.document};
    // The body's share of the request budget is held until the call is done.
    std::shared_ptr<ByteBudget::Lease> held = std::move(request.bodyLease);
    auto received = receiveIpcRequest(std::move(request), page, exists, bridgeUrls_);
    if (auto* answer = std::get_if<SchemeResponse>(&received)) {
        responder->respond(std::move(*answer));
        return;
    }
    std::shared_ptr<SchemeResponder> http = std::move(responder);
    BridgeResponder bridge(platform_.eventLoop, [http, held](BridgeResponse response) {
        http->respond(schemeAnswer(std::move(response)));
    });
    dispatcher_->dispatch(std::get<BridgeRequest>(std::move(received)), std::move(bridge), label);
}

void Application::onScriptMessage(NativeWebView& view, std::string body, std::string frameUrl,
                                  DocumentNumber document) {
    // Only well-formed text from a readable page address is a bridge message.
    if (!isValidUtf8(body)) {
        return;
    }
    const Url* frame = bridgeUrls_.parse(frameUrl);
    if (frame == nullptr) {
        return;
    }
    const std::string label = view.label();
    auto entry = windows_.find(label);
    if (entry == windows_.end() || entry->second->native.webview.get() != &view) {
        return; // a web view being taken down: nobody to answer
    }
    const PageAddress page{label, entry->second->generation, document};
    // A message is parsed only within the limits, and held against the budget until answered.
    auto held = std::make_shared<ByteBudget::Lease>(requestBytes_);
    if (body.size() > kMaxRequestBody || !held->grow(body.size())) {
        evaluate(page, consoleErrorScript(body.size() > kMaxRequestBody ? requestTooLargeText()
                                                                        : tooMuchInFlightText()));
        return;
    }
    auto request = decodeScriptMessage(body, *frame, page);
    if (!request) {
        evaluate(page, consoleErrorScript(request.error().description));
        return;
    }
    const std::uint32_t callback = request->callback;
    const std::uint32_t error = request->error;
    // The page may have gone while the command ran: then nobody gets the answer.
    auto answer = [this, page, callback, error, held](BridgeResponse r) {
        runCallback(page, answerCall(r, callback, error));
    };
    BridgeResponder bridge(platform_.eventLoop, std::move(answer));
    dispatcher_->dispatch(std::move(*request), std::move(bridge), label);
}

} // namespace dovrel
