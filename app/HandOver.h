// Thread: UI. A second launch's hand-over to the running instance: which ones bring the window
// forward, and with what. Any process on the session bus can ask, as often as it likes. A request
// that carries the launcher's token (X11 start-up id, Wayland activation token) is presented with
// it, so the window system judges it as the user's launch; one without is presented at most once
// a second.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace dovrel {

class HandOverPresents {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kTokenlessInterval = std::chrono::seconds(1);

    bool shouldPresent(std::string_view token, Clock::time_point now = Clock::now());

private:
    std::optional<Clock::time_point> lastTokenless_;
};

} // namespace dovrel
