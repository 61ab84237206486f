// Thread: UI. In-memory displays, windows and web views that record what the core did with them and
// let a test act as the user, the window manager or the page.
#pragma once

#include "platform/WindowSystem.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dovrel {

class HeadlessWindowSystem;

class HeadlessWindow final : public NativeWindow {
public:
    HeadlessWindow(HeadlessWindowSystem& system, WindowOptions options, WindowObserver& observer,
                   Monitor monitor);
    ~HeadlessWindow() override;

    const std::string& label() const override { return options_.label; }
    std::string title() const override { return title_; }
    void setTitle(const std::string& title) override { title_ = title; }
    double scaleFactor() const override { return monitor_.scaleFactor; }
    PhysicalSize innerSize() const override;
    PhysicalSize outerSize() const override { return innerSize(); }
    PhysicalPosition innerPosition() const override;
    PhysicalPosition outerPosition() const override { return innerPosition(); }
    std::optional<Monitor> currentMonitor() const override { return monitor_; }
    Theme theme() const override { return Theme::Light; }
    bool isMaximized() const override { return maximized_; }
    bool isMinimized() const override { return false; }
    bool isFullscreen() const override { return false; }
    bool isFocused() const override { return options_.focus && !destroyed_; }
    bool isVisible() const override { return options_.visible && !destroyed_; }
    WindowTraits traits() const override {
        return {.decorated = options_.decorations,
                .resizable = options_.resizable,
                .maximizable = options_.maximizable,
                .minimizable = options_.minimizable,
                .closable = options_.closable,
                .enabled = true,
                .alwaysOnTop = false};
    }
    void toggleMaximize() override { maximized_ = !maximized_; }
    void present(const std::string& activationToken) override {
        options_.visible = true;
        options_.focus = true;
        ++presented_;
        lastActivationToken_ = activationToken;
    }
    void destroy() override;

    // Inspection and driving.
    const WindowOptions& options() const { return options_; }
    bool destroyed() const { return destroyed_; }
    int timesPresented() const { return presented_; }
    const std::string& lastActivationToken() const { return lastActivationToken_; }
    // The window manager's close button.
    void requestClose() { observer_.onCloseRequested(*this); }
    WindowObserver& observer() { return observer_; }

private:
    HeadlessWindowSystem& system_;
    WindowOptions options_;
    WindowObserver& observer_;
    Monitor monitor_;
    std::string title_;
    bool maximized_ = false;
    bool destroyed_ = false;
    int presented_ = 0;
    std::string lastActivationToken_;
};

// The page's side of one scheme request: the answer once the shell gave it.
struct HeadlessSchemeExchange {
    std::optional<SchemeResponse> response;
    int responses = 0;
    bool failed = false; // ended as a failed load, with no answer
};

class HeadlessWebView final : public NativeWebView {
public:
    HeadlessWebView(HeadlessWindowSystem& system, WebViewOptions options,
                    WebViewObserver& observer);
    ~HeadlessWebView() override;

    const std::string& label() const override { return options_.label; }
    std::string url() const override { return url_; }
    DocumentNumber document() const override { return document_; }
    // Loads commit at once.
    void loadUrl(const std::string& url) override;
    void evaluateScript(const std::string& script) override;
    PhysicalPosition position() const override { return {}; }
    PhysicalSize size() const override { return size_; }
    void setSize(PhysicalSize size) { size_ = size; }

    // Inspection.
    const WebViewOptions& options() const { return options_; }
    const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }
    const std::vector<std::string>& loadedUrls() const { return loadedUrls_; }

    // Driving: the page sends a scheme request or a script message, from the current document
    // unless the request names another (a request the engine handed over late).
    std::shared_ptr<HeadlessSchemeExchange> sendSchemeRequest(SchemeRequest request);
    void postScriptMessage(std::string body, std::string frameUrl, DocumentNumber document = 0);
    // The page navigates: a new document commits at `url` without the shell asking.
    void navigate(std::string url);

private:
    PhysicalSize size_{800, 600};
    HeadlessWindowSystem& system_;
    WebViewOptions options_;
    WebViewObserver& observer_;
    std::string url_;
    DocumentNumber document_ = 0;
    std::vector<std::string> evaluatedScripts_;
    std::vector<std::string> loadedUrls_;
};

class HeadlessWindowSystem final : public WindowSystem {
public:
    HeadlessWindowSystem();

    std::vector<Monitor> monitors() const override { return monitors_; }
    std::optional<Monitor> primaryMonitor() const override;
    Result<CursorPosition> cursorPosition() const override {
        if (!cursor_) {
            return fail("failed to get cursor position");
        }
        return *cursor_;
    }
    // Driving: where the pointer is; none makes reading it fail.
    void setCursor(std::optional<CursorPosition> cursor) { cursor_ = cursor; }
    Result<std::unique_ptr<NativeWindow>> createWindow(const WindowOptions& options,
                                                       WindowObserver& observer) override;
    Result<std::unique_ptr<NativeWebView>> createWebView(NativeWindow& window,
                                                         const WebViewOptions& options,
                                                         WebViewObserver& observer) override;

    // Driving: the displays (the first is primary) and failures of the next creations.
    void setMonitors(std::vector<Monitor> monitors) { monitors_ = std::move(monitors); }
    void failNextWindowWith(std::string description) { windowFailure_ = std::move(description); }
    void failNextWebViewWith(std::string description) { webviewFailure_ = std::move(description); }

    // Inspection: live windows and web views by label.
    HeadlessWindow* window(const std::string& label) const;
    HeadlessWebView* webview(const std::string& label) const;
    int windowsCreated() const { return windowsCreated_; }

private:
    friend class HeadlessWindow;
    friend class HeadlessWebView;

    std::vector<Monitor> monitors_;
    std::optional<CursorPosition> cursor_ = CursorPosition{};
    std::optional<std::string> windowFailure_;
    std::optional<std::string> webviewFailure_;
    std::map<std::string, HeadlessWindow*> windows_;
    std::map<std::string, HeadlessWebView*> webviews_;
    int windowsCreated_ = 0;
};

} // namespace dovrel
