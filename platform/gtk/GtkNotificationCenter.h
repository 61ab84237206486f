// Thread: UI. Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), spoken to with asynchronous GDBus calls.
#pragma once

#include "platform/NotificationCenter.h"

#include <memory>

namespace dovrel {

class GtkNotificationCenter final : public NotificationCenter {
public:
    // Tracked notifications awaiting the user's answer, at most; past it the oldest one is
    // closed and ends with no answer, so a page cannot grow this without limit.
    static constexpr std::size_t kMaxAwaited = 64;
    // Notifications on their way to the service (waiting for its capabilities, or for its answer
    // to Notify), at most; more are dropped unshown, so a page sending them in a loop cannot
    // pile up calls while the service is slow or gone.
    static constexpr std::size_t kMaxOutgoing = 256;
    // How long a call to the service may take before it counts as failed.
    static constexpr int kCallTimeoutMs = 2000;

    GtkNotificationCenter();
    ~GtkNotificationCenter() override;
    GtkNotificationCenter(const GtkNotificationCenter&) = delete;
    GtkNotificationCenter& operator=(const GtkNotificationCenter&) = delete;

    void deliver(OsNotificationRequest request, DeliveryMode mode,
                 OutcomeHandler onOutcome) override;
    void setActivationHandler(ActivationHandler onActivated) override;

    struct State; // defined in the source file

private:
    // Shared with calls in flight, which may finish after the centre has gone.
    std::shared_ptr<State> state_;
};

} // namespace dovrel
