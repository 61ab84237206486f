// Reports counted between lines.
#include "base/ThrottledLine.h"

namespace dovrel {

// Lets a line through when none was written within the interval, and otherwise only counts it. The
// interval runs from the last written line, so held reports never extend it.
std::optional<std::string> ThrottledLine::note(std::string_view line, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    if (lastWritten_ && now - *lastWritten_ < interval_) {
        ++held_;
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

} // namespace dovrel
