// Thread: UI. Displays, and the creation of windows and of the web views inside them.
#pragma once

#include "base/Error.h"
#include "platform/Geometry.h"
#include "platform/NativeWebView.h"
#include "platform/NativeWindow.h"

#include <memory>
#include <optional>
#include <vector>

namespace dovrel {

// A pointer position in physical pixels; not whole pixels where the system reports finer ones.
struct CursorPosition {
    double x = 0;
    double y = 0;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    virtual std::vector<Monitor> monitors() const = 0;
    // The display that holds the menu bar or the primary output; absent without displays.
    virtual std::optional<Monitor> primaryMonitor() const = 0;
    // The pointer's position on the desktop in physical pixels.
    virtual Result<CursorPosition> cursorPosition() const = 0;

    virtual Result<std::unique_ptr<NativeWindow>> createWindow(const WindowOptions& options,
                                                               WindowObserver& observer) = 0;
    // Creates a web view that fills `window`'s content area and resizes with it.
    virtual Result<std::unique_ptr<NativeWebView>> createWebView(NativeWindow& window,
                                                                 const WebViewOptions& options,
                                                                 WebViewObserver& observer) = 0;
};

} // namespace dovrel
