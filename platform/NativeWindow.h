// Thread: UI. A top-level window of the window system, and what it reports to its owner.
#pragma once

#include "base/Error.h"
#include "base/RgbaImage.h"
#include "platform/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace dovrel {

class NativeWindow;

enum class Theme { Light, Dark };

// A file drag over a window's web view, taken by the shell instead of the page.
struct FileDragEvent {
    enum class Kind { Enter, Over, Drop, Leave };
    Kind kind = Kind::Enter;
    std::vector<std::string> paths; // Enter and Drop
    PhysicalPosition position;      // Enter, Over and Drop
};

// Options for creating a window. Sizes and the position are logical points.
struct WindowOptions {
    std::string label;
    std::string title;
    LogicalSize contentSize;
    std::optional<LogicalSize> minContentSize;
    std::optional<LogicalSize> maxContentSize;
    // Top-left corner of the content area in desktop coordinates; absent lets the system choose.
    std::optional<LogicalPosition> contentPosition;
    bool resizable = true;
    bool closable = true;
    bool minimizable = true;
    bool maximizable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    std::optional<RgbaImageView> icon;
};

// Reports from a window. Calls come on the UI thread; sizes and positions are physical pixels.
class WindowObserver {
public:
    virtual ~WindowObserver() = default;
    // The user or the system asked to close the window. The window stays open: the observer
    // decides whether to destroy it.
    virtual void onCloseRequested(NativeWindow& window) = 0;
    // The native window is gone (after destroy(), or taken away by the system).
    virtual void onDestroyed(NativeWindow& window) = 0;
    virtual void onResized(NativeWindow&, PhysicalSize) {}
    virtual void onMoved(NativeWindow&, PhysicalPosition) {}
    virtual void onFocusChanged(NativeWindow&, bool /*focused*/) {}
    virtual void onScaleFactorChanged(NativeWindow&, double /*scale*/, PhysicalSize) {}
    virtual void onThemeChanged(NativeWindow&, Theme) {}
    virtual void onFileDrag(NativeWindow&, const FileDragEvent&) {}
};

// What a window allows, as the window system reports it (or, where it cannot tell, as the window
// was created).
struct WindowTraits {
    bool decorated = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool enabled = true; // accepts user input
    bool alwaysOnTop = false;
};

class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    virtual const std::string& label() const = 0;
    virtual std::string title() const = 0;
    virtual void setTitle(const std::string& title) = 0;

    virtual double scaleFactor() const = 0;
    virtual PhysicalSize innerSize() const = 0;
    virtual PhysicalSize outerSize() const = 0;
    virtual PhysicalPosition innerPosition() const = 0;
    virtual PhysicalPosition outerPosition() const = 0;
    virtual std::optional<Monitor> currentMonitor() const = 0;
    virtual Theme theme() const = 0;

    virtual bool isMaximized() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isFullscreen() const = 0;
    virtual bool isFocused() const = 0;
    virtual bool isVisible() const = 0;
    virtual WindowTraits traits() const = 0;
    virtual void toggleMaximize() = 0;
    // Brings the window to the user: shown, restored when minimized, raised and focused. With a
    // launcher's `activationToken` the window system judges the request by it.
    virtual void present(const std::string& activationToken) = 0;

    // Destroys the native window and everything in it; onDestroyed follows.
    virtual void destroy() = 0;
};

} // namespace dovrel
