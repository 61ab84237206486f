// Window and web-view creation from window settings.
#include "app/MainWindow.h"

#include "app/WindowPlacement.h"
#include "bridge/SchemeCarrier.h"

namespace dovrel {
namespace {

// Turns settings into a native window and then a web view inside it. The two option builders only
// fill structures, and createMainWindow() adds what the settings do not hold: the page input
// limits, the invoke key and the policy. It hands both objects back together, or returns the error
// of the step that failed.
std::optional<LogicalSize> minSizeIfAny(std::optional<double> width, std::optional<double> height) {
    if (!width && !height) {
        return std::nullopt;
    }
    // A single limit leaves the other side unconstrained.
    return LogicalSize{width.value_or(0), height.value_or(0)};
}

// A maximum of zero would leave no room, so the side without a limit gets a huge one instead: a
// maxWidth of 800 alone gives 800 by 1e9.
std::optional<LogicalSize> maxSizeIfAny(std::optional<double> width, std::optional<double> height) {
    if (!width && !height) {
        return std::nullopt;
    }
    constexpr double kUnbounded = 1e9;
    return LogicalSize{width.value_or(kUnbounded), height.value_or(kUnbounded)};
}

} // namespace

WindowOptions windowOptionsFor(const WindowSettings& s, const std::optional<Monitor>& monitor,
                               const RgbaImageView& icon) {
    WindowOptions options;
    options.label = s.label;
    options.title = s.title;
    options.minContentSize = minSizeIfAny(s.minWidth, s.minHeight);
    options.maxContentSize = maxSizeIfAny(s.maxWidth, s.maxHeight);
    // Both limits must be filled in before this line, which reads them back from the options.
    options.contentSize =
        clampContentSize({s.width, s.height}, options.minContentSize, options.maxContentSize);
    // A position needs both coordinates, and it wins over centring. With x alone, the window is
    // centred if the settings ask for it and a monitor is known; otherwise contentPosition keeps
    // its default.
    if (s.x && s.y) {
        options.contentPosition = LogicalPosition{*s.x, *s.y};
    } else if (s.center && monitor) {
        // Centring uses the clamped size, since that is the size the window gets; the size in the
        // settings could put it off centre.
        options.contentPosition = centredContentPosition(options.contentSize, *monitor);
    }
    options.resizable = s.resizable;
    options.closable = s.closable;
    options.minimizable = s.minimizable;
    options.maximizable = s.maximizable;
    options.decorations = s.decorations;
    options.visible = s.visible;
    options.focus = s.focus;
    options.icon = icon;
    return options;
}

WebViewOptions webViewOptionsFor(const WindowSettings& s, const AppContext& context,
                                 std::vector<UserScript> userScripts) {
    WebViewOptions options;
    options.label = s.label;
    options.url = pageUrlText(s.url);
    options.userScripts = std::move(userScripts);
    options.customSchemes = {"ipc", "shell"};
    options.framePostFunction = std::string(kIpcPostFunction);
    options.frameCallFunction = std::string(kIpcCallFunction);
    // Named like the instance: a development build, which may run beside the installed program,
    // keeps its cookies and site data apart instead of sharing one store between two engines.
    options.dataStoreName = context.singleInstanceName();
    for (const auto& [host, pem] : context.trustedCertificates()) {
        options.trustedCertificates.push_back({host, pem});
    }
    options.dragDropEnabled = s.dragDropEnabled;
    options.inspector = context.inspector();
    options.answerWithoutWebView = webviewGoneAnswer();
    return options;
}

Result<AppWindow> createMainWindow(const Platform& platform, const WindowSettings& settings,
                                   const AppContext& context, std::vector<UserScript> userScripts,
                                   WindowObservers observers, PageInputLimits limits) {
    WindowOptions windowOptions = windowOptionsFor(settings, platform.windowSystem.primaryMonitor(),
                                                   context.defaultWindowIcon());
    // A failure here returns before there is any window to take down.
    DOVREL_TRY_ASSIGN(auto window,
                      platform.windowSystem.createWindow(windowOptions, observers.window));
    WebViewOptions webviewOptions = webViewOptionsFor(settings, context, std::move(userScripts));
    // These come from the caller rather than from the settings, and must be in place before
    // createWebView() receives the options.
    webviewOptions.requestBodies = std::move(limits.bodies);
    webviewOptions.invokeKey = std::move(limits.invokeKey);
    webviewOptions.policy = observers.policy;
    // A window whose web view could not be made is taken down again, not left on screen empty.
    struct DestroyedUnlessKept {
        // A borrowed pointer: the window stays owned by the local variable declared earlier.
        // Locals are destroyed in reverse order, so on an early return this guard calls destroy()
        // while the window object still exists.
        NativeWindow* window;
        ~DestroyedUnlessKept() {
            if (window != nullptr) {
                window->destroy();
            }
        }
    } made{window.get()};
    DOVREL_TRY_ASSIGN(auto webview, platform.windowSystem.createWebView(*window, webviewOptions,
                                                                        observers.webview));
    // Disarms the guard once both parts exist. Without this, its destructor would run on the
    // successful return too and destroy the window just handed to the caller.
    made.window = nullptr;
    return AppWindow{std::move(window), std::move(webview)};
}

} // namespace dovrel
