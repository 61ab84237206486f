// Thread: UI. Desktop notifications through libnotify (org.freedesktop.Notifications on the session
// bus).
#pragma once

#include "platform/NotificationCenter.h"
#include "platform/gtk/GtkSupport.h"

#include <map>
#include <string>

typedef struct _NotifyNotification NotifyNotification;

namespace dovrel {

class GtkNotificationCenter final : public NotificationCenter {
public:
    ~GtkNotificationCenter() override;

    Result<void> setApplicationIdentity(const std::string& identity) override;
    void setObserver(NotificationObserver* observer) override { observer_ = observer; }
    Result<void> post(const OsNotification& notification) override;
    Result<void> withdraw(const std::string& notificationId) override;

private:
    static void onAction(NotifyNotification*, char* action, void* data);
    static void onClosed(NotifyNotification* native, void* data);

    NotificationObserver* observer_ = nullptr;
    std::string identity_;
    std::map<std::string, gtk::Owned<NotifyNotification>> shown_;
};

} // namespace dovrel
