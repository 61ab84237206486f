// Thread: UI. The desktop's notification centre: posting notifications and hearing how the user
// answered.
#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace dovrel {

struct OsNotificationAction {
    std::string id;
    std::string title;
};

struct OsNotification {
    std::string id; // the shell's own identifier of this notification
    std::string title;
    std::string subtitle;
    std::string body;
    bool sound = false;
    std::vector<OsNotificationAction> actions; // buttons, in order
};

enum class NotificationCloseReason { Expired, Dismissed, Closed, Unknown };

// Reports from the notification centre; calls come on the UI thread.
class NotificationObserver {
public:
    virtual ~NotificationObserver() = default;
    // The body was clicked (`actionId` empty) or a button was pressed.
    virtual void onActivated(const std::string& notificationId, const std::string& actionId) = 0;
    virtual void onClosed(const std::string& notificationId, NotificationCloseReason reason) = 0;
};

class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;
    // Identifies the application to the notification service (once, before the first post).
    virtual Result<void> setApplicationIdentity(const std::string& identity) = 0;
    virtual void setObserver(NotificationObserver* observer) = 0;
    virtual Result<void> post(const OsNotification& notification) = 0;
    virtual Result<void> withdraw(const std::string& notificationId) = 0;
};

} // namespace dovrel
