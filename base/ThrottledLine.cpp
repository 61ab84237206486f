// Reports counted between lines.
#include "base/ThrottledLine.h"

namespace dovrel {

// Lets one line through per interval and folds the rest into a count that the next written line,
// or flush, reports; one mutex guards the count and the held text.
std::optional<std::string> ThrottledLine::note(std::string_view line, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    if (lastWritten_ && now - *lastWritten_ < interval_) {
        ++held_;
        latestHeld_.assign(line);
        return std::nullopt;
    }
    lastWritten_ = now;
    std::string out(line);
    if (held_ > 0) {
        out += " (and " + std::to_string(held_) + " more since the last report)";
        held_ = 0;
    }
    return out;
}

std::optional<std::string> ThrottledLine::flush() {
    const std::lock_guard lock(mutex_);
    if (held_ == 0) {
        return std::nullopt;
    }
    std::string out = std::move(latestHeld_);
    // The line itself is one of the held reports: with 3 held, it says 2 more.
    if (held_ > 1) {
        out += " (and " + std::to_string(held_ - 1) + " more since the last report)";
    }
    held_ = 0;
    latestHeld_.clear();
    return out;
}

} // namespace dovrel
