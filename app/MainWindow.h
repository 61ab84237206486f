// Thread: UI. The main-window factory: turns a window's settings into a native window with its web
// view.
#pragma once

#include "app/AppContext.h"
#include "app/WindowSettings.h"
#include "base/Error.h"
#include "bridge/WindowRegistry.h"
#include "platform/Platform.h"

#include <memory>
#include <optional>

namespace dovrel {

// The native window options for `settings`, centred on `monitor` when the settings ask for it.
WindowOptions windowOptionsFor(const WindowSettings& settings,
                               const std::optional<Monitor>& monitor, const RgbaImageView& icon);

// The web view options for `settings` in the application described by `context`.
WebViewOptions webViewOptionsFor(const WindowSettings& settings, const AppContext& context,
                                 std::vector<UserScript> userScripts);

// Who the window and its web view report to, and who answers the web view's questions.
struct WindowObservers {
    WindowObserver& window;
    WebViewObserver& webview;
    WebViewPolicy* policy = nullptr;
};

// What bounds a web view's page input before the shell sees it: the bodies it collects, and the
// launch's invoke key that a frame call must hold to be parsed at all.
struct PageInputLimits {
    RequestBodyLimits bodies;
    std::string invokeKey;
};

// Creates the window and its web view, which starts loading the window's first page and takes
// page input within `limits`.
Result<AppWindow> createMainWindow(const Platform& platform, const WindowSettings& settings,
                                   const AppContext& context, std::vector<UserScript> userScripts,
                                   WindowObservers observers, PageInputLimits limits = {});

} // namespace dovrel
