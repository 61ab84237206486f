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

    // Inspection.
    const std::vector<Delivery>& deliveries() const { return deliveries_; }
    // Driving: delivery `index` ends with `outcome` (at most once).
    void settle(std::size_t index, DeliveryOutcome outcome);

private:
    std::vector<Delivery> deliveries_;
};

} // namespace dovrel
