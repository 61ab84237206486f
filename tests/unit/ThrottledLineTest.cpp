// Reports a page can repeat at will: a line at most once an interval, with a count of the rest.
#include "base/ThrottledLine.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

using namespace std::chrono_literals;

TEST(ThrottledLine, WritesAtMostOnceAnIntervalAndCountsTheRest) {
    ThrottledLine reports(1s);
    const auto start = ThrottledLine::Clock::time_point{} + 100s;
    struct Step {
        std::chrono::milliseconds at;
        std::optional<std::string> written;
    };
    const Step steps[] = {
        {0ms, "x"},
        {10ms, std::nullopt},
        {999ms, std::nullopt},
        {1000ms, "x (and 2 more since the last report)"},
        {1500ms, std::nullopt},
        {5000ms, "x (and 1 more since the last report)"},
        {9000ms, "x"},
    };
    for (const auto& [at, written] : steps) {
        EXPECT_EQ(reports.note("x", start + at), written) << at.count();
    }
}

TEST(ThrottledLine, FlushWritesWhatIsStillCountedOnceWithTheLatestReport) {
    ThrottledLine reports(1s);
    const auto start = ThrottledLine::Clock::time_point{} + 100s;
    EXPECT_EQ(reports.flush(), std::nullopt); // nothing reported
    EXPECT_EQ(reports.note("a", start), "a");
    EXPECT_EQ(reports.flush(), std::nullopt); // the only report went out
    EXPECT_EQ(reports.note("b", start + 1ms), std::nullopt);
    EXPECT_EQ(reports.flush(), "b");
    EXPECT_EQ(reports.flush(), std::nullopt);
    for (const char* line : {"c", "d", "e"}) {
        EXPECT_EQ(reports.note(line, start + 2ms), std::nullopt);
    }
    EXPECT_EQ(reports.flush(), "e (and 2 more since the last report)");
    // Nothing is counted twice: the next line after the interval carries no count.
    EXPECT_EQ(reports.note("f", start + 2s), "f");
}

} // namespace
} // namespace dovrel
