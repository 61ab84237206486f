// The in-memory notification centre.
#include "platform/headless/HeadlessNotificationCenter.h"

namespace dovrel {

// Keeps each request with its outcome handler in delivery order, so an index given to `settle` is
// the position of the `deliver` call, counted from 0.
void HeadlessNotificationCenter::deliver(OsNotificationRequest request, DeliveryMode mode,
                                         OutcomeHandler onOutcome) {
    deliveries_.push_back({std::move(request), mode, std::move(onOutcome)});
}

void HeadlessNotificationCenter::settle(std::size_t index, DeliveryOutcome outcome,
                                        const std::string& activationToken) {
    Delivery& delivery = deliveries_.at(index);
    if (delivery.settled) {
        return;
    }
    // Marked before the handlers run, so a handler that settles the same delivery again returns
    // early and the outcome is reported once.
    delivery.settled = true;
    const bool click = outcome.kind == DeliveryOutcome::Kind::ContentsClick ||
                       outcome.kind == DeliveryOutcome::Kind::ActionButton;
    if (click && onActivated_) {
        onActivated_(activationToken);
    }
    delivery.onOutcome(std::move(outcome));
}

} // namespace dovrel
