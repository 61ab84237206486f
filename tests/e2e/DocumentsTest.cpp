// Documents in the real engine: a script message is judged by the document that is in the main
// frame, not by a load still pending; what one document subscribed to reaches no later one; a
// page that reloads subscribes afresh without losing its first requests.
#include "tests/e2e/support/DesktopTest.h"
#include "tests/support/EchoPlugin.h"

#include <atomic>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

class DocumentsTest : public DesktopTest {};

TEST_F(DocumentsTest, ScriptMessagesDuringAPendingLoadAreJudgedByTheDocumentStillShown) {
    // The product's page answers late, so a navigation to it stays pending for a while.
    server.route("/slow", [](const ServedRequest&) {
        return ServedResponse{.body = "<p>product</p>", .delayMs = 2000};
    });
    std::atomic<int> ran{0};
    auto counting = [&ran](const PluginDependencies&) {
        return Plugin{.name = "test",
                      .commands = {{"echo", Runs::OnUiThread, [&ran](CommandCall& call) {
                                        ++ran;
                                        call.respond(nlohmann::json(nullptr));
                                    }}}};
    };
    const std::string slow = "https://" + server.host() + "/slow";
    std::vector<std::size_t> wrongKeys;
    onDesktop(
        buildAppContextFor(server.host(), server.certificatePem(), test::echoPluginCommands())
            .value(),
        {counting},
        [&](Application& app, WebKitWebView* view) {
            // A foreign page holds the invoke key (it is the main frame's document). For one
            // second it posts a command that only the product's pages are granted, and one
            // with a wrong key, which shows that its messages reach the shell meanwhile.
            const std::string postForASecond = R"(
                const post = (key) => __SHELL_IPC_POST__(JSON.stringify(
                  {cmd: 'plugin:test|echo', callback: 1, error: 2, payload: {},
                   __SHELL_INVOKE_KEY__: key}));
                const timer = setInterval(() => { post(testValues.key); post('x'.repeat(20)) }, 20);
                setTimeout(() => clearInterval(timer), 1000);)";
            // Wrong keys are reported at most once a second, each line with the number held
            // since the last: after a second's pause, one more wrong key from the page shown
            // brings out the count of everything before it.
            auto countWrongKeys = [&] {
                auto reported = [&] {
                    std::size_t lines = 0;
                    std::size_t total = 0;
                    for (const std::string& line : harness.process.errorLines) {
                        if (line.find("wrong invoke key") == std::string::npos) {
                            continue;
                        }
                        ++lines;
                        ++total;
                        if (const auto held = line.find("(and "); held != std::string::npos) {
                            total += std::stoul(line.substr(held + 5));
                        }
                    }
                    return std::pair{lines, total};
                };
                // Past the throttle's second, so the next report is a line of its own.
                spinFor(1100ms);
                const std::size_t linesBefore = reported().first;
                webkit_web_view_evaluate_javascript(
                    view,
                    "__SHELL_IPC_POST__(JSON.stringify({cmd: 'plugin:test|echo', callback: 1, "
                    "error: 2, payload: {}, __SHELL_INVOKE_KEY__: 'x'.repeat(20)}))",
                    -1, nullptr, nullptr, nullptr, nullptr, nullptr);
                ASSERT_TRUE(spinUntil([&] { return reported().first > linesBefore; }));
                wrongKeys.push_back(reported().second);
            };
            // Started without waiting for an answer: the page navigates away meanwhile.
            auto evaluateInPage = [&](const std::string& script) {
                const std::string code =
                    withTestValues({{"key", app.invokeKey()}, {"slow", slow}}, script);
                webkit_web_view_evaluate_javascript(view, code.c_str(), -1, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr);
            };
            // The page itself starts the navigation to the product's host.
            ASSERT_TRUE(loadHtml(view, "<p>foreign</p>", "https://foreign.example/"));
            evaluateInPage(postForASecond + "location.href = testValues.slow;");
            ASSERT_TRUE(waitForPageAt(view, slow, 20s));
            countWrongKeys();
            // The shell starts one (the engine then reports the pending address as its URI).
            ASSERT_TRUE(loadHtml(view, "<p>foreign</p>", "https://foreign.example/"));
            evaluateInPage(postForASecond);
            webkit_web_view_load_uri(view, slow.c_str());
            ASSERT_TRUE(waitForPageAt(view, slow, 20s));
            countWrongKeys();
        },
        StartWhen::ViewMade);
    ASSERT_EQ(wrongKeys.size(), 2u);
    EXPECT_GT(wrongKeys[0], 5u) << "the foreign page's messages reached the shell";
    EXPECT_GT(wrongKeys[1] - wrongKeys[0], 5u) << "the foreign page's messages reached the shell";
    EXPECT_EQ(ran.load(), 0) << "a foreign page's message was judged as the product's";
}

TEST_F(DocumentsTest, AForeignPageGetsNothingOfWhatTheProductPageSubscribedTo) {
    // Another origin (another port of the same host name, with the same certificate). Its page
    // fills the listener registry with entries for every id the product page could have been
    // given, all pointing at its own handler.
    TestServer foreign(runDirectory(), true);
    foreign.route("/", [](const ServedRequest&) {
        return ServedResponse{.body = R"(<!doctype html><script>
            window.got = [];
            const handlerId = __SHELL_INTERNALS__.transformCallback(e => got.push(e));
            const registry = window.__internal_unstable_listeners_object_id__;
            for (const name of ['shell://resize', 'shell://move', 'shell://focus', 'shell://blur']) {
              registry[name] = registry[name] || {};
              for (let id = 0; id < 2000; id++) registry[name][id] = {target: {kind: 'Any'}, handlerId};
            }
            window.refused = __SHELL_INTERNALS__.invoke('plugin:event|listen',
              {event: 'shell://resize', target: {kind: 'Any'}, handler: handlerId}).catch(e => e);
        </script>)"};
    });
    onDesktop([&](Application& app, WebKitWebView* view) {
        page(view, R"(
            for (const name of ['shell://resize', 'shell://move', 'shell://focus', 'shell://blur'])
              for (const target of [{kind: 'Any'}, {kind: 'Window', label: 'main'}])
                await __SHELL_INTERNALS__.invoke('plugin:event|listen', {event: name, target, handler: 1});
            await __SHELL_INTERNALS__.invoke('plugin:event|listen', {event: 'shell://close-requested',
              target: {kind: 'Window', label: 'main'}, handler: 1});
            location.href = `https://${testValues.foreign}/`;
            return true;)",
             {{"foreign", foreign.host()}});
        ASSERT_TRUE(waitForPageAt(view, "https://" + foreign.host() + "/"));
        const json refused = page(view, "return await refused;");
        EXPECT_EQ(refused, "Command plugin:event|listen not allowed by ACL");

        // Native window events happen; none reaches the foreign page.
        ASSERT_EQ(runCommand({"wmctrl", "-r", "Dovrel", "-e", "0,60,50,1000,700"}).status, 0);
        spinFor(1500ms); // nothing must arrive: the events would have reached a page by now
        const json got = page(view, "return got;");
        EXPECT_EQ(got, json::array());
        // No earlier page's close subscription holds the window open either.
        EXPECT_FALSE(app.events().closeRequestTakenOver("main"));
    });
}

TEST_F(DocumentsTest, AReloadingPageKeepsItsFreshSubscriptions) {
    // The page subscribes in its first script, as early as a page can.
    server.route("/desktop", [](const ServedRequest&) {
        return ServedResponse{.body = R"(<!doctype html><script>
            window.got = [];
            window.subscribed = __SHELL__.event.listen('ping', (e) => got.push(e.payload));
        </script>)"};
    });
    onDesktop([&](Application& app, WebKitWebView* view) {
        for (int round = 0; round < 15; ++round) {
            if (round > 0) {
                webkit_web_view_reload(view);
                ASSERT_TRUE(waitForLoad(view));
            }
            const json result = page(view, R"(
                await subscribed;
                await __SHELL__.event.emit('ping', testValues.round);
                await new Promise(r => setTimeout(r, 50));
                return got;)",
                                     {{"round", round}});
            // Exactly one delivery: this document's own subscription, none of an
            // earlier one's.
            EXPECT_EQ(result, json::array({round})) << "round " << round;
        }
        EXPECT_EQ(app.events().subscriptions("main", "ping").size(), 1u)
            << "earlier documents' subscriptions are forgotten";
    });
}

} // namespace
} // namespace dovrel::e2e
