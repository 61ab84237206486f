// Second launches handing over: which bring the window forward, and the launcher's tokens.
#include "app/HandOver.h"

#include "platform/ActivationToken.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

using namespace std::chrono_literals;

TEST(HandOver, WithoutATokenTheWindowComesForwardAtMostOnceASecond) {
    // One object takes all the steps, since each answer depends on the presents before it.
    HandOverPresents presents;
    // The time is passed in, so the test covers five seconds without waiting.
    const auto start = HandOverPresents::Clock::time_point{} + 100s;
    struct Step {
        std::chrono::milliseconds at;
        const char* token;
        bool presented;
    };
    // A token always presents and does not restart the second: 1000ms is allowed though a token
    // presented at 500ms. The second runs from the last present without a token, so 999ms is too
    // early, 1000ms is just enough, and 1001ms is measured from 1000ms. Refused launches do not
    // prolong the wait.
    const Step steps[] = {
        {0ms, "", true},    {300ms, "", false}, {400ms, "x_TIME5", true}, {500ms, "x_TIME6", true},
        {999ms, "", false}, {1000ms, "", true}, {1001ms, "", false},      {5000ms, "", true},
    };
    for (const auto& [at, token, presented] : steps) {
        EXPECT_EQ(presents.shouldPresent(token, start + at), presented) << at.count();
    }
}

TEST(ActivationToken, OnlyPrintableShortTokensCountAndX11IdsGiveTheirTime) {
    EXPECT_EQ(validActivationToken("launcher-1_TIME42"), "launcher-1_TIME42");
    EXPECT_EQ(validActivationToken(std::string(kMaxActivationToken, 'a')),
              std::string(kMaxActivationToken, 'a'));
    // One byte too long, a space, a control character and bytes outside ASCII: each turns the
    // whole token into an empty one, with no attempt to trim it.
    for (const std::string& bad : {std::string(kMaxActivationToken + 1, 'a'), std::string("a b"),
                                   std::string("a\nb"), std::string("caf\xC3\xA9")}) {
        EXPECT_EQ(validActivationToken(bad), "") << bad;
    }
    // The time follows the last "_TIME" and has to be digits up to the end of the id, so
    // "a_TIME1_TIME99" gives 99.
    const std::pair<const char*, std::optional<std::uint32_t>> times[] = {
        {"launcher-1-host-dovrel-0_TIME4242", 4242u},
        {"_TIME7", 7u},
        {"a_TIME1_TIME99", 99u},
        {"no-time", std::nullopt},
        {"x_TIME", std::nullopt},
        {"x_TIME12ab", std::nullopt},
        {"x_TIME99999999999", std::nullopt}, // past 32 bits
        {"x_TIME-1", std::nullopt},
    };
    for (const auto& [id, time] : times) {
        EXPECT_EQ(startupIdTime(id), time) << id;
    }
}

} // namespace
} // namespace dovrel
