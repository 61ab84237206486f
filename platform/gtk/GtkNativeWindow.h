// Thread: UI. A GtkWindow as the shell's native window.
#pragma once

#include "platform/NativeWindow.h"
#include "platform/gtk/GtkSupport.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAccelGroup GtkAccelGroup;

namespace dovrel {

class GtkEventLoop;

class GtkNativeWindow final : public NativeWindow {
public:
    GtkNativeWindow(GtkEventLoop& loop, const WindowOptions& options, WindowObserver& observer);
    ~GtkNativeWindow() override;

    GtkNativeWindow(const GtkNativeWindow&) = delete;
    GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

    const std::string& label() const override { return label_; }
    std::string title() const override;
    void setTitle(const std::string& title) override;
    double scaleFactor() const override;
    PhysicalSize innerSize() const override;
    PhysicalSize outerSize() const override;
    PhysicalPosition innerPosition() const override;
    PhysicalPosition outerPosition() const override;
    std::optional<Monitor> currentMonitor() const override;
    Theme theme() const override;
    bool isMaximized() const override;
    bool isMinimized() const override;
    bool isFullscreen() const override;
    bool isFocused() const override;
    bool isVisible() const override;
    WindowTraits traits() const override;
    void toggleMaximize() override;
    void present(const std::string& activationToken) override;
    void destroy() override;

    // A file drag over the window's web view, reported to the window's observer.
    void reportFileDrag(const FileDragEvent& drag) { observer_.onFileDrag(*this, drag); }

    // The toplevel widget; null once destroyed.
    GtkWidget* widget() const { return widget_; }
    // The shell's window of a toplevel widget; null for any other widget.
    static GtkNativeWindow* fromWidget(GtkWidget* widget);
    // The box that holds the menu bar and the web view, top to bottom.
    GtkWidget* contentArea() const { return content_; }
    // Puts `bar` above the web view with its shortcuts, replacing (destroying) the one before;
    // null takes the bar away.
    void setMenuBar(GtkWidget* bar, GtkAccelGroup* shortcuts);
    GtkWidget* menuBar() const { return menuBar_; }

private:
    void applyOptions(const WindowOptions& options);
    void connectSignals();
    static int onKeyPress(GtkWidget* widget, void* event, GtkNativeWindow* self);
    static int onDeleteEvent(GtkWidget*, void*, GtkNativeWindow* self);
    static void onDestroy(GtkWidget*, GtkNativeWindow* self);
    static int onConfigure(GtkWidget*, void*, GtkNativeWindow* self);
    static void onActiveChanged(GtkWidget*, void*, GtkNativeWindow* self);
    static void onScaleChanged(GtkWidget*, void*, GtkNativeWindow* self);
    static void onThemeSettingChanged(void* settings, void*, GtkNativeWindow* self);
    static int onWindowState(GtkWidget*, void* event, GtkNativeWindow* self);
    void disconnect();
    // Sets the size limits as window-manager hints, or only what a maximized window may have.
    void applySizeLimits(bool maximized);

    GtkEventLoop& loop_;
    WindowObserver& observer_;
    std::string label_;
    // GTK 3 cannot tell whether a window may be maximized or minimized (the window manager
    // decides): those two answers come from the options the window was made with.
    bool maximizable_ = true;
    bool minimizable_ = true;
    // The size limits of the options; while a Wayland compositor maximizes the window they are
    // lifted: it must take exactly the size the compositor gives, which may be below the
    // minimum (a compositor ends a program whose maximized window has another size).
    GdkGeometry sizeLimits_{};
    int sizeHints_ = 0;
    bool sizeLimitsLifted_ = false;
    GtkWidget* widget_ = nullptr;
    GtkWidget* content_ = nullptr;
    GtkWidget* menuBar_ = nullptr;
    gtk::Owned<GtkAccelGroup> menuShortcuts_;
    // Keys the web view took for the page, to know them when they come back unhandled.
    struct KeySeen {
        std::uint32_t time;
        std::uint16_t keycode;
        std::uint32_t state;
        friend bool operator==(const KeySeen&, const KeySeen&) = default;
    };
    static constexpr std::size_t kKeysAwaitedAtMost = 64;
    std::deque<KeySeen> keysSentToPage_;
    // What was last reported, so that only changes are.
    PhysicalSize reportedSize_;
    PhysicalPosition reportedPosition_;
    bool reportedFocus_ = false;
    Theme reportedTheme_ = Theme::Light;
    // The maximized state last asked of the window manager, which answers in its own time: a
    // toggle before the answer toggles from what was asked, not from GDK's older state. Kept
    // until GDK reports it, or kMaximizeAnswerWait has passed.
    struct MaximizeAsked {
        bool maximized;
        std::chrono::steady_clock::time_point at;
    };
    static constexpr std::chrono::seconds kMaximizeAnswerWait{2};
    std::optional<MaximizeAsked> maximizeAsked_;
};

// A monitor description from GDK: geometry and work area in logical pixels, and the scale.
Monitor monitorFromGdk(void* gdkMonitor);

} // namespace dovrel
