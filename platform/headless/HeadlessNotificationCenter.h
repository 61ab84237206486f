// Thread: UI. An in-memory notification centre: records what it is asked to show and lets a test
// settle each notification as the service or the user would.
#pragma once

#include "platform/NotificationCenter.h"

#include <vector>

namespace dovrel {

class HeadlessNotificationCenter final : public NotificationCenter {
public:
    struct Delivery {
        OsNotificationRequest request;
        DeliveryMode mode = DeliveryMode::Plain;
        OutcomeHandler onOutcome;
        bool settled = false;
    };

    void deliver(OsNotificationRequest request, DeliveryMode mode,
                 OutcomeHandler onOutcome) override;

    void setActivationHandler(ActivationHandler onActivated) override {
        onActivated_ = std::move(onActivated);
    }

    // Inspection.
    const std::vector<Delivery>& deliveries() const { return deliveries_; }
    // Driving: delivery `index` ends with `outcome` (at most once). A click (the body or a
    // button) first activates with `activationToken`, as the service's signals come.
    void settle(std::size_t index, DeliveryOutcome outcome,
                const std::string& activationToken = "");

private:
    std::vector<Delivery> deliveries_;
    ActivationHandler onActivated_;
};

} // namespace dovrel
