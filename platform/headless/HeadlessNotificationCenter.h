// Thread: UI. An in-memory notification centre: records posts and lets a test answer as the user.
#pragma once

#include "platform/NotificationCenter.h"

#include <optional>
#include <string>
#include <vector>

namespace dovrel {

class HeadlessNotificationCenter final : public NotificationCenter {
public:
    Result<void> setApplicationIdentity(const std::string& identity) override;
    void setObserver(NotificationObserver* observer) override { observer_ = observer; }
    Result<void> post(const OsNotification& notification) override;
    Result<void> withdraw(const std::string& notificationId) override;

    // Inspection.
    const std::optional<std::string>& identity() const { return identity_; }
    const std::vector<OsNotification>& posted() const { return posted_; }
    const std::vector<std::string>& withdrawn() const { return withdrawn_; }

    // Driving: the user clicks, presses a button or dismisses; the next post fails.
    void activate(const std::string& id, const std::string& actionId);
    void close(const std::string& id, NotificationCloseReason reason);
    void failNextPostWith(std::string description) { postFailure_ = std::move(description); }

private:
    NotificationObserver* observer_ = nullptr;
    std::optional<std::string> identity_;
    std::vector<OsNotification> posted_;
    std::vector<std::string> withdrawn_;
    std::optional<std::string> postFailure_;
};

} // namespace dovrel
