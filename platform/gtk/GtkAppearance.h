// Thread: UI. Follows the desktop's light or dark style where the desktop publishes it through the
// settings portal (GNOME 42 and later, KDE Plasma): GTK 3 never reads it, and the web engine takes
// a page's `prefers-color-scheme` from GTK's settings. The portal's answer becomes GTK's
// `gtk-application-prefer-dark-theme`, read and then followed asynchronously, so the window, the
// menu bar and the page follow it, live. Without a portal, or with no preference, GTK's own
// setting stands.
#pragma once

#include <cstdint>
#include <optional>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;

namespace dovrel {

class GtkAppearance {
public:
    // Starts reading; GTK must be initialised.
    GtkAppearance();
    ~GtkAppearance();
    GtkAppearance(const GtkAppearance&) = delete;
    GtkAppearance& operator=(const GtkAppearance&) = delete;

private:
    static void onBus(void* source, void* result, void* self);
    static void onReadOne(void* source, void* result, void* self);
    static void onRead(void* source, void* result, void* self);
    static void finishRead(void* source, void* result, void* self, bool newerMethod);
    static void onSettingChanged(GDBusConnection*, const char*, const char*, const char*,
                                 const char* signal, void* parameters, void* self);
    void read(const char* method);
    // Applies the portal's colour scheme (nothing: none known).
    void apply(std::optional<std::uint32_t> colorScheme);

    GCancellable* cancellable_;
    GDBusConnection* bus_ = nullptr;
    unsigned subscription_ = 0;
    bool toolkitPrefersDark_; // GTK's own setting, which stands without a preference
};

} // namespace dovrel
