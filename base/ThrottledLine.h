// Thread: any. A report that a page can cause at will, written at most once an interval: the
// reports in between are counted, and the next line written says how many there were. A page
// that repeats what is reported cannot flood standard error.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace dovrel {

class ThrottledLine {
public:
    using Clock = std::chrono::steady_clock;

    explicit ThrottledLine(Clock::duration interval = std::chrono::seconds(1))
        : interval_(interval) {}

    // The line to write for this report now, or nothing when a line went out within the
    // interval (this report is then counted in the next line).
    std::optional<std::string> note(std::string_view line, Clock::time_point now = Clock::now());
    // The line for the reports counted since the last line, if any (the latest of them, with
    // how many more there were); for the program's end, so that no report goes unwritten.
    std::optional<std::string> flush();

private:
    std::mutex mutex_;
    Clock::duration interval_;
    std::optional<Clock::time_point> lastWritten_;
    unsigned long long held_ = 0; // reports since the last line
    std::string latestHeld_;      // the latest of them
};

} // namespace dovrel
