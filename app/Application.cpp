// The application core's lifecycle: built -> launched -> ready -> exiting.
#include "app/Application.h"

namespace dovrel {

Application::Application(const Platform& platform, ProcessControl& process,
                         std::shared_ptr<const AppContext> context, ServiceList services,
                         std::string invokeKey, std::string bridgeScript)
    : platform_(platform), process_(process), context_(std::move(context)),
      services_(std::move(services)), invokeKey_(std::move(invokeKey)),
      bridgeScript_(std::move(bridgeScript)) {}

Application::~Application() = default;

Result<void> Application::finishBuilding() {
    if (auto done = services_.runSetup(); !done) {
        return done;
    }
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
        auto created = createMainWindow(platform_, settings, *context_, {*this, *this});
        if (!created) {
            process_.abort("Failed to setup app: " + created.error().description);
            return;
        }
        auto entry = std::make_unique<WindowEntry>();
        entry->native = std::move(*created);
        windows_[settings.label] = std::move(entry);
    }
    state_ = AppState::Ready;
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
    destroyWindow(window.label());
}

void Application::onDestroyed(NativeWindow& window) {
    auto it = windows_.find(window.label());
    if (it == windows_.end() || it->second->native.window.get() != &window) {
        return; // not one of ours (a window whose creation failed half-way)
    }
    // The native object is still inside its own destroy call, so it is retired, not deleted.
    retired_.push_back(std::move(it->second));
    windows_.erase(it);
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

void Application::onSchemeRequest(NativeWebView&, SchemeRequest,
                                  std::unique_ptr<SchemeResponder> responder) {
    // The bridge transport is not attached yet: refuse rather than leave the page waiting.
    responder->respond(SchemeResponse{
        .status = 501,
        .headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}},
        .body = {}});
}

void Application::onScriptMessage(NativeWebView&, std::string, std::string) {
    // Script messages are ignored until the bridge transport is attached.
}

} // namespace dovrel
