// GtkWindow set-up from window options, and the window's state read back in physical pixels.
#include "platform/gtk/GtkNativeWindow.h"

#include "platform/ActivationToken.h"
#include "platform/Appearance.h"
#include "platform/gtk/GtkEventLoop.h"
#include "platform/gtk/GtkSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace dovrel {
namespace {

// The shell's window, kept on its toplevel widget.
constexpr const char* kNativeWindowKey = "dovrel-native-window";

} // namespace

namespace {

int toInt(double logical) {
    return static_cast<int>(std::lround(logical));
}

LogicalRect toRect(const GdkRectangle& r) {
    return {double(r.x), double(r.y), double(r.width), double(r.height)};
}

// The logical size of the content area or frame, in physical pixels at the widget's scale.
PhysicalSize physicalSize(GtkWidget* widget, int width, int height) {
    return toPhysical(LogicalSize{double(width), double(height)},
                      gtk_widget_get_scale_factor(widget));
}

PhysicalPosition physicalPosition(GtkWidget* widget, int x, int y) {
    return toPhysical(LogicalPosition{double(x), double(y)}, gtk_widget_get_scale_factor(widget));
}

} // namespace

Monitor monitorFromGdk(void* gdkMonitor) {
    auto* monitor = static_cast<GdkMonitor*>(gdkMonitor);
    GdkRectangle geometry;
    GdkRectangle workArea;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &workArea);
    const char* model = gdk_monitor_get_model(monitor);
    return Monitor{.name = model != nullptr ? model : "",
                   .bounds = toRect(geometry),
                   .workArea = toRect(workArea),
                   .scaleFactor = double(gdk_monitor_get_scale_factor(monitor))};
}

GtkNativeWindow::GtkNativeWindow(GtkEventLoop& loop, const WindowOptions& options,
                                 WindowObserver& observer)
    : loop_(loop), observer_(observer), label_(options.label), maximizable_(options.maximizable),
      minimizable_(options.minimizable) {
    gtk::requireUiThread();
    widget_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    applyOptions(options);
    connectSignals();
    if (options.visible) {
        gtk_widget_show(widget_);
        if (options.focus) {
            gtk_window_present(GTK_WINDOW(widget_));
        }
    }
}

// The title, size, limits, icon and position the options ask for, and the content area.
void GtkNativeWindow::applyOptions(const WindowOptions& options) {
    GtkWindow* window = GTK_WINDOW(widget_);
    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_default_size(window, toInt(options.contentSize.width),
                                toInt(options.contentSize.height));
    gtk_window_set_resizable(window, options.resizable);
    gtk_window_set_deletable(window, options.closable);
    gtk_window_set_decorated(window, options.decorations);

    // Size limits as window-manager hints, so the user cannot drag the content area past them.
    // The size and position are the program's explicit choice (user-specified in X terms), so
    // the window manager neither shrinks a window larger than the screen nor moves it.
    sizeHints_ = GDK_HINT_USER_SIZE;
    if (options.minContentSize) {
        sizeLimits_.min_width = static_cast<int>(std::ceil(options.minContentSize->width));
        sizeLimits_.min_height = static_cast<int>(std::ceil(options.minContentSize->height));
        sizeHints_ |= GDK_HINT_MIN_SIZE;
    }
    if (options.maxContentSize) {
        sizeLimits_.max_width = static_cast<int>(std::floor(options.maxContentSize->width));
        sizeLimits_.max_height = static_cast<int>(std::floor(options.maxContentSize->height));
        sizeHints_ |= GDK_HINT_MAX_SIZE;
    }
    if (options.contentPosition) {
        sizeHints_ |= GDK_HINT_USER_POS;
    }
    applySizeLimits(false);

    if (options.icon) {
        if (const auto icon = gtk::pixbufOf(*options.icon)) {
            gtk_window_set_icon(window, icon.get());
        }
    }

    // Static gravity: the position names the content area's top-left, not the frame's.
    if (options.contentPosition) {
        gtk_window_set_gravity(window, GDK_GRAVITY_STATIC);
        gtk_window_move(window, toInt(options.contentPosition->x),
                        toInt(options.contentPosition->y));
    }

    // The menu bar (when the window has one) above the web view.
    content_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), content_);
    gtk_widget_show(content_);
}

// What the window reports: keys, the close button, its end, its size, position, state, focus and
// scale, and the desktop's theme.
void GtkNativeWindow::connectSignals() {
    g_signal_connect(widget_, "key-press-event", G_CALLBACK(onKeyPress), this);
    g_signal_connect(widget_, "delete-event", G_CALLBACK(onDeleteEvent), this);
    g_signal_connect(widget_, "destroy", G_CALLBACK(onDestroy), this);
    g_object_set_data(G_OBJECT(widget_), kNativeWindowKey, this);
    // Size and position changes arrive as configure events.
    g_signal_connect(widget_, "configure-event", G_CALLBACK(onConfigure), this);
    g_signal_connect(widget_, "window-state-event", G_CALLBACK(onWindowState), this);
    g_signal_connect(widget_, "notify::is-active", G_CALLBACK(onActiveChanged), this);
    g_signal_connect(widget_, "notify::scale-factor", G_CALLBACK(onScaleChanged), this);
    GtkSettings* settings = gtk_settings_get_default();
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(onThemeSettingChanged), this);
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                     G_CALLBACK(onThemeSettingChanged), this);
    reportedTheme_ = theme();
}

GtkNativeWindow::~GtkNativeWindow() {
    gtk::requireUiThread();
    if (widget_ != nullptr) {
        GtkWidget* widget = widget_;
        disconnect();
        gtk_widget_destroy(widget);
    }
}

GtkNativeWindow* GtkNativeWindow::fromWidget(GtkWidget* widget) {
    return widget != nullptr ? static_cast<GtkNativeWindow*>(
                                   g_object_get_data(G_OBJECT(widget), kNativeWindowKey))
                             : nullptr;
}

void GtkNativeWindow::disconnect() {
    g_object_set_data(G_OBJECT(widget_), kNativeWindowKey, nullptr);
    g_signal_handlers_disconnect_by_data(widget_, this);
    g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
    widget_ = nullptr;
}

int GtkNativeWindow::onConfigure(GtkWidget*, void* event, GtkNativeWindow* self) {
    // The event carries the new content size in logical pixels; the frame's position is read
    // back from the window system.
    const auto* configure = static_cast<const GdkEventConfigure*>(event);
    const PhysicalSize size = physicalSize(self->widget_, configure->width, configure->height);
    if (size != self->reportedSize_) {
        self->reportedSize_ = size;
        self->observer_.onResized(*self, size);
    }
    // Where the compositor keeps window positions to itself, a window never reports a move.
    if (!gtk::knowsScreenPositions(gtk_widget_get_display(self->widget_))) {
        return FALSE;
    }
    const PhysicalPosition position = self->outerPosition();
    if (position != self->reportedPosition_) {
        self->reportedPosition_ = position;
        self->observer_.onMoved(*self, position);
    }
    return FALSE;
}

void GtkNativeWindow::onActiveChanged(GtkWidget*, void*, GtkNativeWindow* self) {
    const bool focused = self->isFocused();
    if (focused != self->reportedFocus_) {
        self->reportedFocus_ = focused;
        self->observer_.onFocusChanged(*self, focused);
    }
}

void GtkNativeWindow::onScaleChanged(GtkWidget*, void*, GtkNativeWindow* self) {
    self->observer_.onScaleFactorChanged(*self, self->scaleFactor(), self->innerSize());
}

void GtkNativeWindow::onThemeSettingChanged(void*, void*, GtkNativeWindow* self) {
    const Theme now = self->theme();
    if (now != self->reportedTheme_) {
        self->reportedTheme_ = now;
        self->observer_.onThemeChanged(*self, now);
    }
}

// A GTK window runs its menu shortcuts before the focused widget sees a key, which would take
// Ctrl+C, Ctrl+Z and the like away from editors in the page. Keys go to the page first, as in
// browsers: the web view claims every key and hands it to the page; one the page leaves
// unhandled comes back to the window as a copy of the same event (keys typed quickly come back
// in any order), and only then does the window's usual handling run (menu shortcuts, F10 for the
// menu bar, key bindings), with the web view passing the copy on instead of sending it to the
// page again.
int GtkNativeWindow::onKeyPress(GtkWidget* widget, void* event, GtkNativeWindow* self) {
    auto* key = static_cast<GdkEventKey*>(event);
    const KeySeen seen{key->time, key->hardware_keycode, key->state};
    auto& sent = self->keysSentToPage_;
    if (auto it = std::ranges::find(sent, seen); it != sent.end()) {
        sent.erase(it);
        return FALSE; // the page left it unhandled
    }
    GtkWindow* window = GTK_WINDOW(widget);
    if (gtk_window_propagate_key_event(window, key)) {
        if (sent.size() == kKeysAwaitedAtMost) {
            sent.pop_front(); // a page that never answers: its oldest keys are given up
        }
        sent.push_back(seen);
        return TRUE;
    }
    // Nobody took it, or a copy this window no longer awaits: the window's shortcuts and
    // bindings run here, since a second delivery to the web view would send it to the page again.
    if (gtk_window_activate_key(window, key) == FALSE) {
        gtk_bindings_activate_event(G_OBJECT(widget), key);
    }
    return TRUE;
}

void GtkNativeWindow::setMenuBar(GtkWidget* bar, GtkAccelGroup* shortcuts) {
    gtk::requireUiThread();
    if (widget_ == nullptr) {
        return;
    }
    if (menuBar_ != nullptr) {
        gtk_widget_destroy(menuBar_);
        gtk_window_remove_accel_group(GTK_WINDOW(widget_), menuShortcuts_.get());
        menuShortcuts_.reset();
        menuBar_ = nullptr;
    }
    if (bar == nullptr) {
        return;
    }
    menuBar_ = bar;
    menuShortcuts_ = gtk::retain(shortcuts);
    gtk_window_add_accel_group(GTK_WINDOW(widget_), shortcuts);
    gtk_box_pack_start(GTK_BOX(content_), bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(content_), bar, 0);
    gtk_widget_show_all(bar);
}

int GtkNativeWindow::onDeleteEvent(GtkWidget*, void*, GtkNativeWindow* self) {
    self->observer_.onCloseRequested(*self);
    return TRUE; // the observer decides; GTK must not destroy the window itself
}

void GtkNativeWindow::onDestroy(GtkWidget*, GtkNativeWindow* self) {
    self->disconnect();
    self->observer_.onDestroyed(*self); // may release this object: nothing may follow
}

std::string GtkNativeWindow::title() const {
    gtk::requireUiThread();
    const char* t = widget_ != nullptr ? gtk_window_get_title(GTK_WINDOW(widget_)) : nullptr;
    return t != nullptr ? t : "";
}

void GtkNativeWindow::setTitle(const std::string& title) {
    gtk::requireUiThread();
    if (widget_ != nullptr) {
        gtk_window_set_title(GTK_WINDOW(widget_), title.c_str());
    }
}

double GtkNativeWindow::scaleFactor() const {
    gtk::requireUiThread();
    return widget_ != nullptr ? double(gtk_widget_get_scale_factor(widget_)) : 1.0;
}

PhysicalSize GtkNativeWindow::innerSize() const {
    gtk::requireUiThread();
    if (widget_ == nullptr) {
        return {};
    }
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(widget_), &width, &height);
    return physicalSize(widget_, width, height);
}

PhysicalSize GtkNativeWindow::outerSize() const {
    gtk::requireUiThread();
    GdkWindow* gdk = widget_ != nullptr ? gtk_widget_get_window(widget_) : nullptr;
    if (gdk == nullptr) {
        return innerSize();
    }
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    return physicalSize(widget_, frame.width, frame.height);
}

// Where the display gives no screen positions (Wayland), both positions are the origin: the
// window's place is the compositor's, unknown to the program.
PhysicalPosition GtkNativeWindow::innerPosition() const {
    gtk::requireUiThread();
    GdkWindow* gdk = widget_ != nullptr ? gtk_widget_get_window(widget_) : nullptr;
    if (gdk == nullptr || !gtk::knowsScreenPositions(gdk_window_get_display(gdk))) {
        return {};
    }
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    return physicalPosition(widget_, x, y);
}

PhysicalPosition GtkNativeWindow::outerPosition() const {
    gtk::requireUiThread();
    GdkWindow* gdk = widget_ != nullptr ? gtk_widget_get_window(widget_) : nullptr;
    if (gdk == nullptr || !gtk::knowsScreenPositions(gdk_window_get_display(gdk))) {
        return {};
    }
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    return physicalPosition(widget_, frame.x, frame.y);
}

std::optional<Monitor> GtkNativeWindow::currentMonitor() const {
    gtk::requireUiThread();
    GdkWindow* gdk = widget_ != nullptr ? gtk_widget_get_window(widget_) : nullptr;
    if (gdk == nullptr) {
        return std::nullopt;
    }
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
    if (monitor == nullptr) {
        return std::nullopt;
    }
    return monitorFromGdk(monitor);
}

Theme GtkNativeWindow::theme() const {
    gtk::requireUiThread();
    GtkSettings* settings = gtk_settings_get_default();
    gboolean preferDark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name",
                 &name, nullptr);
    const gtk::OwnedString themeName(name);
    // As the web engine decides a page's prefers-color-scheme, so that both say the same.
    const char* variant = g_getenv("GTK_THEME");
    const bool dark = toolkitLooksDark(preferDark != FALSE, themeName ? themeName.get() : "",
                                       variant != nullptr ? variant : "");
    return dark ? Theme::Dark : Theme::Light;
}

namespace {
GdkWindowState windowState(GtkWidget* widget) {
    GdkWindow* gdk = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    return gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState(0);
}
} // namespace

bool GtkNativeWindow::isMaximized() const {
    gtk::requireUiThread();
    return widget_ != nullptr && gtk_window_is_maximized(GTK_WINDOW(widget_));
}

bool GtkNativeWindow::isMinimized() const {
    gtk::requireUiThread();
    return (windowState(widget_) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool GtkNativeWindow::isFullscreen() const {
    gtk::requireUiThread();
    return (windowState(widget_) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

bool GtkNativeWindow::isFocused() const {
    gtk::requireUiThread();
    return widget_ != nullptr && gtk_window_is_active(GTK_WINDOW(widget_));
}

bool GtkNativeWindow::isVisible() const {
    gtk::requireUiThread();
    return widget_ != nullptr && gtk_widget_get_visible(widget_);
}

WindowTraits GtkNativeWindow::traits() const {
    gtk::requireUiThread();
    if (widget_ == nullptr) {
        return {};
    }
    GtkWindow* window = GTK_WINDOW(widget_);
    return {.decorated = gtk_window_get_decorated(window) != FALSE,
            .resizable = gtk_window_get_resizable(window) != FALSE,
            .maximizable = maximizable_,
            .minimizable = minimizable_,
            .closable = gtk_window_get_deletable(window) != FALSE,
            .enabled = gtk_widget_is_sensitive(widget_) != FALSE,
            .alwaysOnTop = (windowState(widget_) & GDK_WINDOW_STATE_ABOVE) != 0};
}

void GtkNativeWindow::applySizeLimits(bool maximized) {
    const int hints =
        maximized ? sizeHints_ & ~(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE) : sizeHints_;
    sizeLimitsLifted_ = maximized;
    gtk_window_set_geometry_hints(GTK_WINDOW(widget_), nullptr, &sizeLimits_,
                                  GdkWindowHints(hints));
    // GTK hands new hints to the window system at its next layout; a maximize asked right after
    // must already be judged by them.
    if (GdkWindow* gdk = gtk_widget_get_window(widget_)) {
        gdk_window_set_geometry_hints(gdk, &sizeLimits_, GdkWindowHints(hints));
    }
}

void GtkNativeWindow::toggleMaximize() {
    gtk::requireUiThread();
    if (widget_ == nullptr) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const bool pending = maximizeAsked_ && now - maximizeAsked_->at < kMaximizeAnswerWait;
    const bool maximized = pending ? maximizeAsked_->maximized : isMaximized();
    maximizeAsked_ = MaximizeAsked{!maximized, now};
    if (maximized) {
        gtk_window_unmaximize(GTK_WINDOW(widget_));
    } else {
        if (!gtk::knowsScreenPositions(gtk_widget_get_display(widget_))) {
            applySizeLimits(true); // restored when the window is no longer maximized
        }
        gtk_window_maximize(GTK_WINDOW(widget_));
    }
}

int GtkNativeWindow::onWindowState(GtkWidget*, void* event, GtkNativeWindow* self) {
    const auto* state = static_cast<const GdkEventWindowState*>(event);
    const bool maximized = (state->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    if (self->maximizeAsked_ && self->maximizeAsked_->maximized == maximized) {
        self->maximizeAsked_.reset(); // the window manager did what was asked
    }
    const bool pending = self->maximizeAsked_ && self->maximizeAsked_->maximized;
    if (self->sizeLimitsLifted_ && !maximized && !pending) {
        self->applySizeLimits(false);
    }
    return FALSE;
}

void GtkNativeWindow::present(const std::string& activationToken) {
    gtk::requireUiThread();
    if (widget_ == nullptr) {
        return;
    }
    GtkWindow* window = GTK_WINDOW(widget_);
    guint32 time = GDK_CURRENT_TIME;
    if (!activationToken.empty()) {
        // The launcher's token: the window system judges the request as the launch it made. On
        // X11 the start-up id carries the time of the user's action; on Wayland the compositor
        // checks the token it issued.
#ifdef GDK_WINDOWING_WAYLAND
        if (GdkDisplay* display = gtk_widget_get_display(widget_);
            GDK_IS_WAYLAND_DISPLAY(display)) {
            gdk_wayland_display_set_startup_notification_id(display, activationToken.c_str());
        }
#endif
        gtk_window_set_startup_id(window, activationToken.c_str());
        time = startupIdTime(activationToken).value_or(GDK_CURRENT_TIME);
    } else {
        // Window managers that prevent focus stealing give the focus to a request newer than the
        // user's last input: on X11 the server's current time is such a time, while "current
        // time" (0) may be refused. Such requests are few: at most one a second comes here.
#ifdef GDK_WINDOWING_X11
        GdkWindow* native = gtk_widget_get_window(widget_);
        if (native != nullptr && GDK_IS_X11_WINDOW(native)) {
            time = gdk_x11_get_server_time(native);
        }
#endif
    }
    gtk_widget_show(widget_);
    gtk_window_deiconify(window);
    gtk_window_present_with_time(window, time);
}

void GtkNativeWindow::destroy() {
    gtk::requireUiThread();
    if (widget_ != nullptr) {
        gtk_widget_destroy(widget_); // "destroy" reports to the observer
    }
}

} // namespace dovrel
