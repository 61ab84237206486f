// The safe graphics mode: what it sets and keeps, and when an early end of the web content
// process starts the program again in it.
#include "app/SafeGraphics.h"

#include "app/WebViewPolicies.h"

#include <gtest/gtest.h>
#include <map>

namespace dovrel {
namespace {

using Environment = std::map<std::string, std::string>;

// Stands in for the process environment, so the tests neither read nor change real variables. The
// lookup holds a reference to the map, which therefore has to outlive it. An unset name gives
// nullopt while a variable set to nothing gives an empty string, and the rules tested below depend
// on that difference. The name is turned into a std::string because this map cannot be searched by
// string_view.
EnvironmentLookup lookupIn(const Environment& environment) {
    return [&environment](std::string_view name) -> std::optional<std::string> {
        auto found = environment.find(std::string(name));
        return found != environment.end() ? std::optional(found->second) : std::nullopt;
    };
}

constexpr std::string_view kShm = "WEBKIT_DMABUF_RENDERER_FORCE_SHM";
constexpr std::string_view kCpu = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

TEST(SafeGraphics, TheModeSetsOnlyTheSwitchesTheUserLeftUnset) {
    // One environment and the three answers expected for it: whether the mode was asked for, which
    // switches it would add, and whether starting again could help.
    struct Case {
        Environment environment;
        bool requested;
        std::vector<EnvironmentVariable> additions;
        bool restartPossible;
    };
    // The additions are compared as a vector, so their order counts as well: the shared memory
    // switch comes before the CPU rendering one.
    const std::vector<EnvironmentVariable> both = {{kShm, "1"}, {kCpu, "1"}};
    // Starting again is possible only if the mode was not already requested and at least one
    // switch is left to add. With "yes" both switches are still listed as additions, yet a restart
    // is ruled out because the mode is on.
    const Case cases[] = {
        {{}, false, both, true},
        {{{"DOVREL_SAFE_GRAPHICS", "1"}}, true, both, false},
        {{{"DOVREL_SAFE_GRAPHICS", "yes"}}, true, both, false},
        // Set to nothing or "0", the variable asks for nothing.
        {{{"DOVREL_SAFE_GRAPHICS", "0"}}, false, both, true},
        {{{"DOVREL_SAFE_GRAPHICS", ""}}, false, both, true},
        // A switch the user set keeps its value, even "0" or "": only the other is added.
        {{{std::string(kCpu), "0"}}, false, {{kShm, "1"}}, true},
        {{{std::string(kShm), ""}}, false, {{kCpu, "1"}}, true},
        // With both set, starting again would change nothing.
        {{{std::string(kShm), "1"}, {std::string(kCpu), "0"}}, false, {}, false},
    };
    for (const Case& c : cases) {
        const EnvironmentLookup environment = lookupIn(c.environment);
        const std::string where = ::testing::PrintToString(c.environment);
        EXPECT_EQ(safeGraphicsRequested(environment), c.requested) << where;
        EXPECT_EQ(safeGraphicsAdditions(environment), c.additions) << where;
        EXPECT_EQ(safeGraphicsRestartPossible(environment), c.restartPossible) << where;
    }
    // The mode must not include this switch, whatever else is added to the list.
    for (const EnvironmentVariable& variable : kSafeGraphicsSwitches) {
        EXPECT_NE(variable.name, "WEBKIT_DISABLE_DMABUF_RENDERER");
    }
    // The line shows the values in effect: the switch the mode adds appears as 1, and the one the
    // user set keeps its 0 and is marked as such.
    const Environment userSet = {{"DOVREL_SAFE_GRAPHICS", "1"}, {std::string(kCpu), "0"}};
    EXPECT_EQ(safeGraphicsLine(lookupIn(userSet)),
              "dovrel: safe graphics mode: WEBKIT_DMABUF_RENDERER_FORCE_SHM=1 "
              "WEBKIT_SKIA_ENABLE_CPU_RENDERING=0 (as set)");
}

// The first argument counts the early ends, the second tells whether a restart is possible. The
// count must be exactly 2: at 3 the restart has had its turn.
TEST(SafeGraphics, OnlyTheSecondEarlyEndStartsAgainAndOnlyWhenThatCanChangeAnything) {
    EXPECT_FALSE(restartsInSafeGraphics(0, true));
    EXPECT_FALSE(restartsInSafeGraphics(1, true));
    EXPECT_TRUE(restartsInSafeGraphics(2, true));
    EXPECT_FALSE(restartsInSafeGraphics(3, true)) << "a failed start again is not tried twice";
    EXPECT_FALSE(restartsInSafeGraphics(2, false));
}

// The policy counts the ends before the first page and ranks the start again before the
// reloads; after a page has shown, ends are recovered as before.
class EarlyEndsTest : public ::testing::Test {
protected:
    // The log callback captures the fixture, so a policy must not outlive it; the tests keep
    // theirs as locals. Each line is copied into a string because the view may not last beyond the
    // call.
    ShellWebViewPolicy policyWith(std::function<Result<void>()> restart) {
        return ShellWebViewPolicy({.downloadFolder = "/dl",
                                   .startUrl = "https://dovrel.com/desktop",
                                   .appName = "Dovrel",
                                   .log = [this](std::string_view line) { log.emplace_back(line); },
                                   .trustedPage = nullptr,
                                   .restartInSafeGraphics = std::move(restart)});
    }
    // Builds a restart function that counts its calls and then succeeds, or fails with the given
    // text. The text is captured by value, so the function can be kept after this call returns.
    std::function<Result<void>()> counting(std::optional<std::string> failure = std::nullopt) {
        return [this, failure]() -> Result<void> {
            ++restarts;
            return failure ? Result<void>(fail(*failure)) : Result<void>();
        };
    }

    std::vector<std::string> log;
    // GoogleTest creates a new fixture for each test, so the count and the log start empty every
    // time.
    int restarts = 0;
};

using Action = AfterProcessEnd::Action;

TEST_F(EarlyEndsTest, TheSecondEndBeforeThePageLoadsStartsTheProgramAgainOnce) {
    ShellWebViewPolicy policy = policyWith(counting());
    EXPECT_EQ(policy.contentProcessEnded(ContentProcessEnd::Crashed).action, Action::Reload);
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(policy.contentProcessEnded(ContentProcessEnd::Crashed).action,
              Action::ProgramRestarts);
    EXPECT_EQ(restarts, 1);
    // The second end writes the restart line alone, with no reload line, since no reload takes
    // place.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "dovrel: the web content process crashed; reloading the page (reload 1)",
                       std::string(kSafeGraphicsRestartLine)}));
}

TEST_F(EarlyEndsTest, EndsAfterAPageHasShownAreReloadedAsBefore) {
    ShellWebViewPolicy policy = policyWith(counting());
    EXPECT_EQ(policy.contentProcessEnded(ContentProcessEnd::Crashed).action, Action::Reload);
    // From here on a page has shown, so the next end, though the second overall, must not restart
    // the program.
    policy.documentCommitted("https://dovrel.com/desktop");
    // Three reloads within the minute, the early one among them; then the error page.
    for (int i = 0; i < 2; ++i) {
        // The early reload and these two make three, so the fourth end gets the error page.
        EXPECT_EQ(policy.contentProcessEnded(ContentProcessEnd::Crashed).action, Action::Reload);
    }
    EXPECT_EQ(policy.contentProcessEnded(ContentProcessEnd::Crashed).action, Action::ShowErrorPage);
    EXPECT_EQ(restarts, 0);
}

TEST_F(EarlyEndsTest, WithoutAStartAgainOrWhenItFailsThePageIsReloaded) {
    // An empty function means that no restart is available, so the second end is handled like the
    // first.
    ShellWebViewPolicy cannot = policyWith(nullptr); // already in the mode, or nothing to set
    EXPECT_EQ(cannot.contentProcessEnded(ContentProcessEnd::Crashed).action, Action::Reload);
    EXPECT_EQ(cannot.contentProcessEnded(ContentProcessEnd::Crashed).action, Action::Reload);

    ShellWebViewPolicy failing = policyWith(counting("cannot start the program again: ENOENT"));
    failing.contentProcessEnded(ContentProcessEnd::Crashed);
    // Drops the line for reload 1, so the expected log begins with the second end.
    log.clear();
    // This end tries the restart, which fails, and falls back to a reload. The next end reloads
    // without trying again, so the count stays at 1.
    EXPECT_EQ(failing.contentProcessEnded(ContentProcessEnd::Ended).action, Action::Reload);
    EXPECT_EQ(failing.contentProcessEnded(ContentProcessEnd::Ended).action, Action::Reload);
    EXPECT_EQ(restarts, 1);
    // The failed restart takes no reload number: the count goes on with 2 and 3. The wording
    // follows the kind of end, here ended instead of crashed.
    EXPECT_EQ(log,
              (std::vector<std::string>{
                  std::string(kSafeGraphicsRestartLine),
                  "dovrel: cannot start the program again: ENOENT; reloading the page "
                  "instead",
                  "dovrel: the web content process was ended; reloading the page (reload 2)",
                  "dovrel: the web content process was ended; reloading the page (reload 3)"}));
}

} // namespace
} // namespace dovrel
