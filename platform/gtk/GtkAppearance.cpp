// The settings portal's colour scheme as GTK's dark-theme preference.
#include "platform/gtk/GtkAppearance.h"

#include "platform/Appearance.h"

#include <gtk/gtk.h>
#include <string>

namespace dovrel {
namespace {

// The portal's names are literals: their views end in a NUL, so .data() is a C string.
// The colour scheme in a portal value: a uint32, inside as many variants as the method wraps it
// in (`ReadOne` one, the older `Read` two).
std::optional<std::uint32_t> colorSchemeIn(GVariant* value) {
    GVariant* inner = g_variant_ref(value);
    for (int depth = 0; depth < 4 && g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT); ++depth) {
        GVariant* next = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = next;
    }
    std::optional<std::uint32_t> scheme;
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
        scheme = g_variant_get_uint32(inner);
    }
    g_variant_unref(inner);
    return scheme;
}

} // namespace

GtkAppearance::GtkAppearance() : cancellable_(g_cancellable_new()) {
    gboolean preferDark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &preferDark,
                 nullptr);
    toolkitPrefersDark_ = preferDark != FALSE;
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, reinterpret_cast<GAsyncReadyCallback>(onBus), this);
}

GtkAppearance::~GtkAppearance() {
    // Replies still on their way find the cancellable cancelled and touch nothing of this.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (bus_ != nullptr) {
        if (subscription_ != 0) {
            g_dbus_connection_signal_unsubscribe(bus_, subscription_);
        }
        g_object_unref(bus_);
    }
}

void GtkAppearance::onBus(void*, void* result, void* data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(static_cast<GAsyncResult*>(result), &error);
    if (bus == nullptr) {
        g_clear_error(&error); // no session bus (or shut down): GTK's setting stands
        return;
    }
    auto* self = static_cast<GtkAppearance*>(data);
    self->bus_ = bus;
    // Changes first, so that none falls between the read and the subscription.
    self->subscription_ = g_dbus_connection_signal_subscribe(
        bus, kPortalBusName.data(), kPortalSettingsInterface.data(), "SettingChanged",
        kPortalObjectPath.data(), kAppearanceNamespace.data(), G_DBUS_SIGNAL_FLAGS_NONE,
        reinterpret_cast<GDBusSignalCallback>(onSettingChanged), self, nullptr);
    self->read("ReadOne");
}

void GtkAppearance::read(const char* method) {
    const bool one = std::string_view(method) == "ReadOne";
    g_dbus_connection_call(
        bus_, kPortalBusName.data(), kPortalObjectPath.data(), kPortalSettingsInterface.data(),
        method, g_variant_new("(ss)", kAppearanceNamespace.data(), kColorSchemeKey.data()),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
        reinterpret_cast<GAsyncReadyCallback>(one ? onReadOne : onRead), this);
}

void GtkAppearance::onReadOne(void* source, void* result, void* self) {
    finishRead(source, result, self, true);
}

void GtkAppearance::onRead(void* source, void* result, void* self) {
    finishRead(source, result, self, false);
}

void GtkAppearance::finishRead(void* source, void* result, void* data, bool newerMethod) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(static_cast<GDBusConnection*>(source),
                                                    static_cast<GAsyncResult*>(result), &error);
    if (reply == nullptr) {
        // A portal of interface version 1 has no ReadOne: ask the older way. Without a portal (or
        // the setting), or once this object has gone (the call was cancelled), GTK's stands.
        const bool older =
            newerMethod && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
        g_clear_error(&error);
        if (older) {
            static_cast<GtkAppearance*>(data)->read("Read");
        }
        return;
    }
    GVariant* value = g_variant_get_child_value(reply, 0);
    static_cast<GtkAppearance*>(data)->apply(colorSchemeIn(value));
    g_variant_unref(value);
    g_variant_unref(reply);
}

void GtkAppearance::onSettingChanged(GDBusConnection*, const char*, const char*, const char*,
                                     const char*, void* parameters, void* data) {
    auto* changed = static_cast<GVariant*>(parameters);
    if (!g_variant_is_of_type(changed, G_VARIANT_TYPE("(ssv)"))) {
        return;
    }
    const char* space = nullptr;
    const char* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(changed, "(&s&sv)", &space, &key, &value);
    if (kAppearanceNamespace == space && kColorSchemeKey == key) {
        static_cast<GtkAppearance*>(data)->apply(colorSchemeIn(value));
    }
    g_variant_unref(value);
}

void GtkAppearance::apply(std::optional<std::uint32_t> colorScheme) {
    const bool dark = prefersDarkFor(colorScheme).value_or(toolkitPrefersDark_);
    GtkSettings* settings = gtk_settings_get_default();
    gboolean now = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &now, nullptr);
    if ((now != FALSE) != dark) {
        // Windows hear it through the setting's notify signal, as any theme change.
        g_object_set(settings, "gtk-application-prefer-dark-theme", gboolean(dark), nullptr);
    }
}

} // namespace dovrel
