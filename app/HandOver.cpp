// Hand-overs from second launches.
#include "app/HandOver.h"

namespace dovrel {

// Only a presented tokenless request restarts the interval; refused ones do not, so a steady
// stream still gets through periodically.
bool HandOverPresents::shouldPresent(std::string_view token, Clock::time_point now) {
    if (!token.empty()) {
        return true;
    }
    if (lastTokenless_ && now - *lastTokenless_ < kTokenlessInterval) {
        return false;
    }
    lastTokenless_ = now;
    return true;
}

} // namespace dovrel
