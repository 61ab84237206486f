// Web-view decisions: navigations, responses, download names and the end of the content process.
#include "app/WebViewPolicies.h"

#include <clocale>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

namespace dovrel {
namespace {

TEST(WebViewPolicies, EveryNavigationIsAllowedAndWhatCannotBeShownIsDownloaded) {
    EXPECT_EQ(decideNavigation("https://elsewhere.example/", false), NavigationDecision::Allow);
    EXPECT_EQ(decideNavigation("https://dovrel.com/a.zip", true), NavigationDecision::Download);
    EXPECT_EQ(decideResponse(true), NavigationDecision::Allow);
    EXPECT_EQ(decideResponse(false), NavigationDecision::Download);
}

// Who may save a file: the product's own document, or the user's click.
class DownloadsTest : public ::testing::Test {
protected:
    static constexpr std::string_view kProduct = "https://dovrel.com/desktop";
    static constexpr std::string_view kOther = "https://elsewhere.example/";

    ShellWebViewPolicy policy{{.downloadFolder = "/dl",
                               .startUrl = std::string(kProduct),
                               .appName = "Dovrel",
                               .log = [this](std::string_view line) { log.emplace_back(line); },
                               .trustedPage =
                                   [](std::string_view url) {
                                       return url == "https://dovrel.com" ||
                                              url.starts_with("https://dovrel.com/");
                                   }}};
    std::vector<std::string> log;

    // An <a download> link followed: its navigation, then the engine's download.
    bool link(std::string_view url, bool click, std::string_view shown) {
        EXPECT_EQ(policy.navigation({.url = url, .userGesture = click, .committedUrl = shown}),
                  NavigationDecision::Allow);
        return policy.downloadMayStart(url);
    }
    // Where the user's gesture that led to a navigation was: none, a click into a frame (the
    // engine calls that frame's navigations gestures, also of the top frame), or a click that
    // the main frame's own document received (the web process reports it).
    enum class Gesture { None, InAFrame, InTheMainFrame };
    // A navigation to a response the engine cannot show, in the main frame or a subframe.
    NavigationDecision response(std::string_view url, Gesture gesture, bool mainFrame,
                                std::string_view shown) {
        if (gesture == Gesture::InTheMainFrame) {
            policy.mainFrameGesture();
        }
        policy.navigation(
            {.url = url, .userGesture = gesture != Gesture::None, .committedUrl = shown});
        const NavigationDecision decision = policy.response({.url = url,
                                                             .canShow = false,
                                                             .mainFrameMainResource = mainFrame,
                                                             .committedUrl = shown});
        if (decision == NavigationDecision::Download) {
            EXPECT_TRUE(policy.downloadMayStart(url)) << url;
        }
        return decision;
    }
};

TEST_F(DownloadsTest, OnlyTheProductsDocumentOrTheUsersClickSavesAFile) {
    using enum NavigationDecision;
    using enum Gesture;
    // Links: a click anywhere; without one, the product's own files while its document is
    // shown. The engine names no frame, so a frame of another site inside the product's page
    // counts as the product's document: its files, and files with no origin, need a click.
    EXPECT_TRUE(link("blob:https://dovrel.com/1", false, kProduct));
    EXPECT_TRUE(link("https://dovrel.com/report.pdf", false, kProduct));
    EXPECT_TRUE(link("blob:https://elsewhere.example/2", true, kOther));
    EXPECT_FALSE(link("blob:https://elsewhere.example/3", false, kOther));
    for (const std::string_view notTheProducts :
         {"blob:https://elsewhere.example/4", "blob:null/5a1c", "data:text/plain,hello",
          "blob:https://dovrel.com.elsewhere.example/6", "http://dovrel.com/7.zip"}) {
        EXPECT_FALSE(link(notTheProducts, false, kProduct)) << notTheProducts;
        EXPECT_TRUE(link(notTheProducts, true, kProduct)) << notTheProducts;
    }
    // Responses for the main frame: only after the user's gesture in the main frame's own
    // document, whoever's page it shows; a frame that navigates the top frame to a file, with
    // no gesture or after a click into it, saves nothing, and neither does the product's own
    // page without a gesture. For a frame: a click.
    const struct {
        const char* url;
        Gesture gesture;
        bool mainFrame;
        std::string_view shown;
        NavigationDecision decision;
    } responses[] = {
        {"https://dovrel.com/a.zip", None, true, kProduct, Cancel},
        {"https://dovrel.com/a2.zip", InAFrame, true, kProduct, Cancel},
        {"https://dovrel.com/a3.zip", InTheMainFrame, true, kProduct, Download},
        {"https://dovrel.com/b.zip", None, false, kProduct, Cancel},
        {"https://elsewhere.example/c.zip", None, true, kOther, Cancel},
        {"https://elsewhere.example/d.zip", InAFrame, true, kOther, Cancel},
        {"https://elsewhere.example/d2.zip", InTheMainFrame, true, kOther, Download},
        {"https://elsewhere.example/e.zip", InAFrame, false, kProduct, Download},
    };
    for (const auto& r : responses) {
        EXPECT_EQ(response(r.url, r.gesture, r.mainFrame, r.shown), r.decision) << r.url;
    }
    // What the engine can show is shown, whoever asked.
    EXPECT_EQ(policy.response(
                  {.url = "https://elsewhere.example/", .canShow = true, .committedUrl = kOther}),
              Allow);
    // The refusals at once: one line.
    EXPECT_EQ(log, std::vector<std::string>{std::string(kRefusedDownloadLine)});
}

TEST_F(DownloadsTest, AClickIsSpentOnItsOwnNavigationAndTheContextMenuOnOneDownload) {
    // The user clicked the link once; the page clicks it again by script: the later navigation
    // decides.
    EXPECT_TRUE(link("blob:https://elsewhere.example/x", true, kOther));
    EXPECT_FALSE(link("blob:https://elsewhere.example/x", false, kOther));
    // A download no navigation led to comes from the engine's context menu: one per opening.
    EXPECT_FALSE(policy.downloadMayStart("https://elsewhere.example/image.png"));
    policy.contextMenuShown();
    policy.contextMenuDismissed();
    EXPECT_TRUE(policy.downloadMayStart("https://elsewhere.example/image.png"));
    EXPECT_FALSE(policy.downloadMayStart("https://elsewhere.example/image.png"));
    // A page that pushes its own record out with navigations only loses its download.
    policy.navigation({.url = "blob:https://elsewhere.example/y", .committedUrl = kOther});
    for (std::size_t i = 0; i < DownloadJudge::kRemembered; ++i) {
        policy.navigation({.url = "about:blank#" + std::to_string(i), .committedUrl = kOther});
    }
    EXPECT_FALSE(policy.downloadMayStart("blob:https://elsewhere.example/y"));
}

// The main frame's gesture counts for a navigation that reached the shell within the grace of
// it, either way round; a redirect carries its navigation on; URLs are matched as they are, and
// one too long to keep is refused.
TEST(DownloadJudge, AMainFrameDownloadFollowsTheMainFramesGestureByTimeAndExactUrl) {
    using namespace std::chrono_literals;
    const DownloadJudge::Clock::time_point t0{std::chrono::hours(1)};
    const auto grace = DownloadJudge::kMainFrameGestureGrace;
    DownloadJudge judge;
    judge.mainFrameGesture(t0);
    judge.navigation("https://a.example/at-the-bound", true, false, false, t0 + grace);
    EXPECT_TRUE(judge.responseMayDownload("https://a.example/at-the-bound", true));
    judge.navigation("https://a.example/past-it", true, false, false, t0 + grace + 1ms);
    EXPECT_FALSE(judge.responseMayDownload("https://a.example/past-it", true));
    // The report may reach the shell after the navigation.
    judge.navigation("https://a.example/before", true, false, false, t0 + 10s);
    judge.mainFrameGesture(t0 + 10s + grace);
    EXPECT_TRUE(judge.responseMayDownload("https://a.example/before", true));
    // A redirect long after still belongs to the navigation it redirects.
    judge.mainFrameGesture(t0 + 20s);
    judge.navigation("https://a.example/redirects", true, false, false, t0 + 20s);
    judge.navigation("https://b.example/file.zip", true, false, true, t0 + 30s);
    EXPECT_TRUE(judge.responseMayDownload("https://b.example/file.zip", true));
    // Exact URLs: one that differs anywhere is another, however long they are.
    const std::string data = "data:application/zip," + std::string(100000, 'x');
    judge.mainFrameGesture(t0 + 40s);
    judge.navigation(data, true, false, false, t0 + 40s);
    EXPECT_FALSE(judge.responseMayDownload(data.substr(0, data.size() - 1) + "y", true));
    EXPECT_TRUE(judge.responseMayDownload(data, true));
    // The gesture was spent on that download.
    EXPECT_FALSE(judge.responseMayDownload(data, true));
    const std::string longest(DownloadJudge::kMaxRememberedUrl, 'u');
    judge.mainFrameGesture(t0 + 50s);
    judge.navigation(longest, true, false, false, t0 + 50s);
    EXPECT_TRUE(judge.responseMayDownload(longest, true));
    judge.mainFrameGesture(t0 + 60s);
    judge.navigation(longest + "u", true, false, false, t0 + 60s);
    EXPECT_FALSE(judge.responseMayDownload(longest + "u", true));
}

// The context menu's permission lasts while the menu is open and a moment after it closes (its
// chosen item's download starts then), for one download.
TEST(DownloadJudge, TheContextMenusPermissionExpiresSoonAfterTheMenuCloses) {
    using namespace std::chrono_literals;
    const DownloadJudge::Clock::time_point t0{};
    const std::string_view image = "https://elsewhere.example/image.png";
    DownloadJudge judge;
    judge.contextMenuShown();
    EXPECT_TRUE(judge.downloadMayStart(image, false, t0 + 1h)) << "open: no expiry yet";
    EXPECT_FALSE(judge.downloadMayStart(image, false, t0 + 1h)) << "spent";
    judge.contextMenuShown();
    judge.contextMenuDismissed(t0);
    EXPECT_TRUE(judge.downloadMayStart(image, false, t0 + DownloadJudge::kContextMenuGrace));
    judge.contextMenuShown();
    judge.contextMenuDismissed(t0);
    EXPECT_FALSE(judge.downloadMayStart(image, false, t0 + DownloadJudge::kContextMenuGrace + 1ms));
    EXPECT_FALSE(judge.downloadMayStart(image, false, t0)) << "an expired permission is gone";
    judge.contextMenuDismissed(t0); // closing a menu that was not opened grants nothing
    EXPECT_FALSE(judge.downloadMayStart(image, false, t0));
}

// GTK sets the C library's locale from the user's at start-up: numbers the program writes into
// scripts and JSON must not follow a comma-decimal LC_NUMERIC.
TEST(WebViewPolicies, NumbersAreWrittenTheSameUnderACommaDecimalLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is not generated: run scripts/install-deps.sh";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    const std::pair<std::string, std::string> written[] = {
        {extraButtonScript({.x = 400.5, .y = 12.25}).substr(0, 39),
         "(() => {\n  const x = 400.5, y = 12.25;\n"},
        {nlohmann::json{{"x", 0.5}, {"scale", 1.25}}.dump(), R"({"scale":1.25,"x":0.5})"},
        {nlohmann::json::parse("[2.5]").dump(), "[2.5]"},
    };
    std::setlocale(LC_NUMERIC, before.c_str());
    for (const auto& [got, expected] : written) {
        EXPECT_EQ(got, expected);
    }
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
        // Format characters: a right-to-left override, zero-width ones, a byte-order mark.
        {"invoice\u202Efdp.sh", "invoicefdp.sh"},
        {"a\u200Bb\u200Dc\u2066d\uFEFF.txt", "abcd.txt"},
        {"c1\u0085\u009Bx.txt", "c1x.txt"}, // C1 controls
        {"\u202E\u200B", "download"},
        {"\u05D0\u05D1.pdf", "\u05D0\u05D1.pdf"}, // right-to-left letters stay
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

TEST(WebViewPolicies, ADownloadTakesTheFirstNameThatCanBeReserved) {
    std::set<std::string> taken = {"/dl/report.tar.gz", "/dl/report (1).tar.gz", "/dl/download"};
    std::vector<std::string> tried;
    auto reserve = [&](const std::string& path) {
        tried.push_back(path);
        return taken.insert(path).second;
    };
    const std::pair<std::string_view, std::string> cases[] = {
        {"report.tar.gz", "/dl/report (2).tar.gz"},
        {"report.tar.gz", "/dl/report (3).tar.gz"},
        {"../../.bashrc", "/dl/bashrc"}, // inside the folder, not hidden
        {"/etc/passwd", "/dl/passwd"},   // no directory part
        {"", "/dl/download (1)"},        // nothing suggested
        {"..", "/dl/download (2)"},      // nothing safe left
    };
    for (const auto& [suggested, expected] : cases) {
        EXPECT_EQ(chooseDownloadPath("/dl", suggested, reserve), expected) << suggested;
    }
    EXPECT_EQ(tried.front(), "/dl/report.tar.gz");
    // A folder where nothing can be created gives no path, after a bounded number of tries.
    tried.clear();
    EXPECT_EQ(chooseDownloadPath("/dl/", "x",
                                 [&](const std::string& path) {
                                     tried.push_back(path);
                                     return false;
                                 }),
              std::nullopt);
    EXPECT_EQ(tried.size(), kMaxDownloadNumber + 1);
    EXPECT_EQ(tried.back(), "/dl/x (9999)");
}

// A policy for the product's page, which trusts every page of the product's host.
ShellWebViewPolicy::Setup trustingTheProduct() {
    return {.downloadFolder = "/dl",
            .startUrl = "https://dovrel.com/desktop",
            .appName = "Dovrel",
            .log = nullptr,
            .trustedPage = [](std::string_view url) {
                return url.starts_with("https://dovrel.com/");
            }};
}

TEST(WebViewPolicies, TheProductsPageIsRetriedOnABackoffWhenTheNetworkFailsIt) {
    const std::pair<int, int> delays[] = {{1, 2},  {2, 4},  {3, 8},  {4, 16},
                                          {5, 32}, {6, 60}, {7, 60}, {1000, 60}};
    for (const auto& [failures, seconds] : delays) {
        EXPECT_EQ(retryDelaySeconds(failures), seconds) << failures;
    }
    ShellWebViewPolicy policy(trustingTheProduct());
    using Action = AfterLoadFailure::Action;
    const std::string product = "https://dovrel.com/desktop";
    // Only the network's failures of the product's own page: not another site, not a refused
    // certificate (never retried by itself), not a load that another took the place of.
    EXPECT_EQ(policy.loadFailed("https://elsewhere.example/", LoadFailure::Network).action,
              Action::EnginePage);
    EXPECT_EQ(policy.loadFailed(product, LoadFailure::Tls).action, Action::EnginePage);
    EXPECT_EQ(policy.loadFailed(product, LoadFailure::Cancelled).action, Action::EnginePage);
    EXPECT_EQ(policy.loadFailed(product, LoadFailure::Other).action, Action::EnginePage);
    AfterLoadFailure first = policy.loadFailed(product, LoadFailure::Network);
    EXPECT_EQ(first.action, Action::OfflinePage);
    EXPECT_EQ(first.retryInSeconds, 2);
    EXPECT_NE(first.page.find("id=retry data-url=\"https://dovrel.com/desktop\""),
              std::string::npos);
    EXPECT_EQ(policy.retryDue(), product);
    // The offline page commits at the failed address: the retries go on.
    EXPECT_FALSE(policy.documentCommitted(product));
    EXPECT_EQ(policy.retryDue(), product);
    EXPECT_EQ(policy.loadFailed(product, LoadFailure::Network).retryInSeconds, 4);
    EXPECT_FALSE(policy.documentCommitted(product));
    EXPECT_EQ(policy.retryDue(), product);
    // The page itself: the retries are over, and the next failure starts the schedule again.
    EXPECT_TRUE(policy.documentCommitted(product));
    EXPECT_EQ(policy.retryDue(), std::nullopt);
    EXPECT_EQ(policy.loadFailed(product, LoadFailure::Network).retryInSeconds, 2);
    // A load stopped for making no progress is a network failure, and said so once.
    std::vector<std::string> log;
    ShellWebViewPolicy::Setup setup = trustingTheProduct();
    setup.log = [&](std::string_view line) {
        log.emplace_back(line);
    };
    setup.loadStallBound = std::chrono::milliseconds(1500);
    ShellWebViewPolicy stalling(std::move(setup));
    EXPECT_EQ(stalling.loadStallBound(), std::chrono::milliseconds(1500));
    const AfterLoadFailure stalled = stalling.loadFailed(product, LoadFailure::Stalled);
    EXPECT_EQ(stalled.action, Action::OfflinePage);
    EXPECT_EQ(stalled.retryInSeconds, 2);
    EXPECT_EQ(log, std::vector<std::string>{"dovrel: a page made no progress for 1500 ms: its load "
                                            "was stopped and is taken as a network failure"});
    EXPECT_EQ(ShellWebViewPolicy(trustingTheProduct()).loadStallBound(), kLoadStallBound);
}

// What a page asks of the engine beyond navigations: no window and no dialog of its own, a file
// chooser as the input asks, and only the camera and microphone, and only for the trusted page.
TEST(WebViewPolicies, WindowsDialogsFilesAndPermissionsAreAnsweredAtOnce) {
    ShellWebViewPolicy policy(trustingTheProduct());
    EXPECT_EQ(policy.newWindow({.url = "https://dovrel.com/desktop?x"}), NewWindowDecision::Refuse);
    const std::pair<ScriptDialogKind, bool> dialogs[] = {{ScriptDialogKind::Alert, false},
                                                         {ScriptDialogKind::Confirm, false},
                                                         {ScriptDialogKind::Prompt, false},
                                                         {ScriptDialogKind::BeforeUnload, true}};
    for (const auto& [kind, confirmed] : dialogs) {
        const ScriptDialogAnswer answer = policy.scriptDialog(kind);
        EXPECT_EQ(answer.confirmed, confirmed) << int(kind);
        EXPECT_EQ(answer.text, std::nullopt) << int(kind);
    }
    for (bool multiple : {false, true}) {
        const FileChooserDecision files = policy.fileChooser({.multiple = multiple});
        EXPECT_TRUE(files.show);
        EXPECT_EQ(files.multiple, multiple);
    }
    struct Case {
        PermissionKind kind;
        std::string_view shown;
        bool allowed;
    };
    const Case permissions[] = {
        {PermissionKind::CameraOrMicrophone, "https://dovrel.com/desktop", true},
        {PermissionKind::CameraOrMicrophone, "https://elsewhere.example/", false},
        {PermissionKind::Screen, "https://dovrel.com/desktop", false},
        {PermissionKind::Other, "https://dovrel.com/desktop", false},
    };
    for (const Case& c : permissions) {
        EXPECT_EQ(policy.allowsPermission({.kind = c.kind, .committedUrl = c.shown}), c.allowed)
            << int(c.kind) << " " << c.shown;
    }
}

TEST(WebViewPolicies, TheContentProcessIsReloadedUnlessItKeepsEnding) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    using std::chrono::seconds;
    const Clock::time_point once[] = {now};
    const Clock::time_point spread[] = {now - seconds(300), now - seconds(120), now};
    const Clock::time_point three[] = {now - seconds(50), now - seconds(10), now};
    const Clock::time_point four[] = {now - seconds(59), now - seconds(50), now - seconds(10), now};
    const Clock::time_point fourSlowly[] = {now - seconds(61), now - seconds(50), now - seconds(10),
                                            now};
    using Action = AfterProcessEnd::Action;
    EXPECT_EQ(afterProcessEnd(once, now), Action::Reload);
    EXPECT_EQ(afterProcessEnd(spread, now), Action::Reload);
    EXPECT_EQ(afterProcessEnd(three, now), Action::Reload) << "three reloads within a minute";
    EXPECT_EQ(afterProcessEnd(four, now), Action::ShowErrorPage);
    EXPECT_EQ(afterProcessEnd(fourSlowly, now), Action::Reload);
}

TEST(WebViewPolicies, TheErrorPageNamesTheApplicationSafelyAndEachRecoveryLogsALine) {
    const std::string page = processErrorPage("A<b>&\"", "https://x.test/?a=1&b='2'");
    EXPECT_NE(page.find("<h1>A&lt;b&gt;&amp;&quot;</h1>"), std::string::npos);
    EXPECT_NE(page.find("data-url=\"https://x.test/?a=1&amp;b=&#39;2&#39;\""), std::string::npos);
    std::vector<std::string> lines;
    ShellWebViewPolicy policy({.downloadFolder = "/dl",
                               .startUrl = "https://dovrel.com/desktop",
                               .appName = "Dovrel",
                               .log = [&](std::string_view line) { lines.emplace_back(line); },
                               .trustedPage = nullptr});
    for (int i = 0; i < 3; ++i) {
        const AfterProcessEnd after = policy.contentProcessEnded(ContentProcessEnd::Crashed);
        EXPECT_EQ(after.action, AfterProcessEnd::Action::Reload);
        EXPECT_EQ(after.startUrl, "https://dovrel.com/desktop");
    }
    const AfterProcessEnd fourth = policy.contentProcessEnded(ContentProcessEnd::OutOfMemory);
    EXPECT_EQ(fourth.action, AfterProcessEnd::Action::ShowErrorPage);
    EXPECT_NE(fourth.errorPage.find("Reload"), std::string::npos);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "dovrel: the web content process crashed; reloading the page (reload 1)",
                  "dovrel: the web content process crashed; reloading the page (reload 2)",
                  "dovrel: the web content process crashed; reloading the page (reload 3)",
                  "dovrel: the web content process ran out of memory; showing an error page after "
                  "3 reloads within a minute"}));
}

} // namespace
} // namespace dovrel
