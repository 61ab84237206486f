// Web-view decisions: navigations, responses, download names and the end of the content process.
#include "app/WebViewPolicies.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

TEST(WebViewPolicies, EveryNavigationIsAllowedAndWhatCannotBeShownIsDownloaded) {
    EXPECT_EQ(decideNavigation("https://elsewhere.example/", false), NavigationDecision::Allow);
    EXPECT_EQ(decideNavigation("https://dovrel.com/a.zip", true), NavigationDecision::Download);
    EXPECT_EQ(decideResponse(true), NavigationDecision::Allow);
    EXPECT_EQ(decideResponse(false), NavigationDecision::Download);
}

TEST(WebViewPolicies, ASuggestedDownloadNameBecomesASafeBaseName) {
    const std::pair<std::string, std::string> cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\win.ini", "win.ini"},
        {"a/b/", "download"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"  .hidden  ", "hidden"},
        {"tab\there\nnew\x7Fline", "tabherenewline"},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
        {"bad\xFF.txt", "download"}, // not UTF-8: nothing of it is trusted
    };
    for (const auto& [suggested, safe] : cases) {
        EXPECT_EQ(safeDownloadName(suggested), safe) << suggested;
    }
    // Long names keep their extension and never split a character.
    std::string longName;
    for (int i = 0; i < 150; ++i) {
        longName += "\xC3\xA9"; // two bytes each
    }
    const std::string shortened = safeDownloadName(longName + ".tar.gz");
    EXPECT_LE(shortened.size(), 200u);
    EXPECT_TRUE(shortened.ends_with("\xC3\xA9.gz")) << shortened;
}

TEST(WebViewPolicies, NumberedNamesGoBeforeTheFirstDot) {
    EXPECT_EQ(numberedName("report.tar.gz", 1), "report (1).tar.gz");
    EXPECT_EQ(numberedName("README", 2), "README (2)");
    EXPECT_EQ(numberedName("a.b", 10), "a (10).b");
}

TEST(WebViewPolicies, TheContentProcessIsReloadedUnlessItKeepsEnding) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    using std::chrono::seconds;
    const Clock::time_point once[] = {now};
    const Clock::time_point spread[] = {now - seconds(300), now - seconds(120), now};
    const Clock::time_point quick[] = {now - seconds(50), now - seconds(10), now};
    EXPECT_EQ(afterProcessEnd(once, now), AfterProcessEnd::Reload);
    EXPECT_EQ(afterProcessEnd(spread, now), AfterProcessEnd::Reload);
    EXPECT_EQ(afterProcessEnd(quick, now), AfterProcessEnd::ShowErrorPage);
}

} // namespace
} // namespace dovrel
