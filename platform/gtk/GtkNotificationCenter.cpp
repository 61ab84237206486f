// libnotify notifications: the body click is the "default" action, buttons are the others.
#include "platform/gtk/GtkNotificationCenter.h"

#include "platform/gtk/GtkSupport.h"

#include <libnotify/notify.h>

namespace dovrel {
namespace {

constexpr const char* kIdKey = "dovrel-notification-id";

NotificationCloseReason closeReason(int reason) {
    switch (reason) {
    case 1:
        return NotificationCloseReason::Expired;
    case 2:
        return NotificationCloseReason::Dismissed;
    case 3:
        return NotificationCloseReason::Closed;
    default:
        return NotificationCloseReason::Unknown;
    }
}

} // namespace

GtkNotificationCenter::~GtkNotificationCenter() {
    gtk::requireUiThread();
    for (auto& [id, native] : shown_) {
        g_signal_handlers_disconnect_by_data(native.get(), this);
    }
}

Result<void> GtkNotificationCenter::setApplicationIdentity(const std::string& identity) {
    gtk::requireUiThread();
    identity_ = identity;
    if (!notify_is_initted() && !notify_init(identity.c_str())) {
        return fail("cannot reach the notification service");
    }
    return {};
}

Result<void> GtkNotificationCenter::post(const OsNotification& notification) {
    gtk::requireUiThread();
    if (!notify_is_initted()) {
        return fail("the notification service is not initialised");
    }
    std::string body = notification.subtitle.empty()
                           ? notification.body
                           : notification.subtitle + "\n" + notification.body;
    auto owned =
        gtk::adopt(notify_notification_new(notification.title.c_str(), body.c_str(), nullptr));
    NotifyNotification* native = owned.get();
    g_object_set_data_full(G_OBJECT(native), kIdKey, g_strdup(notification.id.c_str()), g_free);
    if (!identity_.empty()) {
        notify_notification_set_hint_string(native, "desktop-entry", identity_.c_str());
    }
    if (notification.sound) {
        notify_notification_set_hint_string(native, "sound-name", "message-new-instant");
    }
    notify_notification_add_action(native, "default", "", NOTIFY_ACTION_CALLBACK(onAction), this,
                                   nullptr);
    for (const OsNotificationAction& action : notification.actions) {
        notify_notification_add_action(native, action.id.c_str(), action.title.c_str(),
                                       NOTIFY_ACTION_CALLBACK(onAction), this, nullptr);
    }
    g_signal_connect(native, "closed", G_CALLBACK(onClosed), this);

    GError* raw = nullptr;
    if (!notify_notification_show(native, &raw)) {
        const gtk::OwnedError error(raw);
        g_signal_handlers_disconnect_by_data(native, this);
        return fail("failed to show the notification: " + gtk::errorText(error.get()));
    }
    if (auto old = shown_.find(notification.id); old != shown_.end()) {
        g_signal_handlers_disconnect_by_data(old->second.get(), this);
    }
    shown_[notification.id] = std::move(owned);
    return {};
}

Result<void> GtkNotificationCenter::withdraw(const std::string& notificationId) {
    gtk::requireUiThread();
    auto it = shown_.find(notificationId);
    if (it == shown_.end()) {
        return {};
    }
    GError* raw = nullptr;
    if (!notify_notification_close(it->second.get(), &raw)) {
        const gtk::OwnedError error(raw);
        return fail("failed to withdraw the notification: " + gtk::errorText(error.get()));
    }
    return {};
}

void GtkNotificationCenter::onAction(NotifyNotification* native, char* action, void* data) {
    auto* self = static_cast<GtkNotificationCenter*>(data);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(native), kIdKey));
    if (self->observer_ != nullptr && id != nullptr) {
        std::string actionId = g_strcmp0(action, "default") == 0 ? "" : action;
        self->observer_->onActivated(id, actionId);
    }
}

void GtkNotificationCenter::onClosed(NotifyNotification* native, void* data) {
    auto* self = static_cast<GtkNotificationCenter*>(data);
    const char* idText = static_cast<const char*>(g_object_get_data(G_OBJECT(native), kIdKey));
    std::string id = idText != nullptr ? idText : "";
    auto reason = closeReason(notify_notification_get_closed_reason(native));
    auto it = self->shown_.find(id);
    if (it != self->shown_.end() && it->second.get() == native) {
        g_signal_handlers_disconnect_by_data(native, self);
        self->shown_.erase(it); // the last use of `native`
    }
    if (self->observer_ != nullptr) {
        self->observer_->onClosed(id, reason);
    }
}

} // namespace dovrel
