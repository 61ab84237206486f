// The in-memory notification centre.
#include "platform/headless/HeadlessNotificationCenter.h"

namespace dovrel {

Result<void> HeadlessNotificationCenter::setApplicationIdentity(const std::string& identity) {
    identity_ = identity;
    return {};
}

Result<void> HeadlessNotificationCenter::post(const OsNotification& notification) {
    if (postFailure_) {
        std::string why = std::move(*postFailure_);
        postFailure_.reset();
        return fail(why);
    }
    posted_.push_back(notification);
    return {};
}

Result<void> HeadlessNotificationCenter::withdraw(const std::string& notificationId) {
    withdrawn_.push_back(notificationId);
    return {};
}

void HeadlessNotificationCenter::activate(const std::string& id, const std::string& actionId) {
    if (observer_ != nullptr) {
        observer_->onActivated(id, actionId);
    }
}

void HeadlessNotificationCenter::close(const std::string& id, NotificationCloseReason reason) {
    if (observer_ != nullptr) {
        observer_->onClosed(id, reason);
    }
}

} // namespace dovrel
