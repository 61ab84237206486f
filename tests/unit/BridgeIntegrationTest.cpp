// A running application on the headless backend, driven as a page would: custom-scheme
// requests and script messages reach the dispatcher and come back as HTTP answers or scripts.
#include "app/Startup.h"
#include "bridge/InputLimits.h"
#include "platform/headless/HeadlessPlatform.h"
#include "tests/support/FakeProcessControl.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

class BridgeIntegrationTest : public ::testing::Test {
protected:
    // Starts the application and runs `page` against its main web view.
    void withPage(const std::function<void(Application&, HeadlessWebView&)>& page,
                  std::vector<std::function<Plugin(const PluginDependencies&)>> extraPlugins = {},
                  std::vector<std::string> extraCommands = {}) {
        StartupEnvironment env{.platform = headless.platform(), .process = process};
        env.extraPlugins = std::move(extraPlugins);
        env.buildContext = [extraCommands] {
            return buildAppContextFor("dovrel.com", "", extraCommands);
        };
        env.onBuilt = [&](Application& app) {
            headless.eventLoop.post([&] {
                page(app, *headless.windowSystem.webview("main"));
                app.quit();
            });
        };
        runApplication(env);
    }

    static SchemeRequest post(const std::string& command, const std::string& key,
                              const std::string& origin, std::string body = "{}") {
        return SchemeRequest{"POST",
                             "ipc://localhost/" + command,
                             {{"Content-Type", "application/json"},
                              {"Shell-Invoke-Key", key},
                              {"Origin", origin},
                              {"Shell-Callback", "1"},
                              {"Shell-Error", "2"}},
                             Bytes(body.begin(), body.end())};
    }
    static std::string bodyOf(const HeadlessSchemeExchange& e) {
        return e.response ? std::string(e.response->body.begin(), e.response->body.end())
                          : "<no answer>";
    }

    static std::string consoleErrorText(const std::string& message) {
        return "console.error(" + nlohmann::json(message).dump() + ")";
    }

    HeadlessPlatform headless{kLinuxProfile};
    test::FakeProcessControl process;
};

TEST_F(BridgeIntegrationTest, CustomSchemeRequestsAreAnsweredOrDropped) {
    std::string key;
    withPage([&](Application& app, HeadlessWebView& view) {
        key = app.invokeKey();
        auto version =
            view.sendSchemeRequest(post("plugin%3Aapp%7Cversion", key, "https://dovrel.com"));
        EXPECT_EQ(bodyOf(*version), "\"0.1.0\"");
        auto remote =
            view.sendSchemeRequest(post("plugin%3Aapp%7Cname", key, "https://www.dovrel.com"));
        EXPECT_EQ(bodyOf(*remote), "\"Dovrel\"");
        auto refused =
            view.sendSchemeRequest(post("plugin%3Aapp%7Cname", key, "https://dovrel.com.evil.com"));
        EXPECT_EQ(bodyOf(*refused), "\"Command plugin:app|name not allowed by ACL\"");
        // Each request is judged by its own origin and address, also right after another one.
        auto again =
            view.sendSchemeRequest(post("plugin%3Aapp%7Cversion", key, "https://dovrel.com"));
        EXPECT_EQ(bodyOf(*again), "\"0.1.0\"");
        auto dropped =
            view.sendSchemeRequest(post("plugin%3Aapp%7Cname", "wrong", "https://dovrel.com"));
        EXPECT_EQ(dropped->responses, 0);
        auto nullOrigin = view.sendSchemeRequest(post("plugin%3Aapp%7Cname", key, "null"));
        EXPECT_EQ(nullOrigin->response->status, 500);
        EXPECT_EQ(bodyOf(*nullOrigin), "Origin header is not a valid URL");
        auto resolved = view.sendSchemeRequest(post("plugin%3Apath%7Cresolve_directory", key,
                                                    "https://dovrel.com", R"({"directory":0})"));
        EXPECT_NE(bodyOf(*resolved).find("invalid args `directory`"), std::string::npos);
        auto asset = view.sendSchemeRequest(SchemeRequest{"GET", "shell://localhost/", {}, {}});
        EXPECT_EQ(bodyOf(*asset), "asset not found: index.html");
    });
    // The wrong key left exactly one line, naming no key.
    ASSERT_EQ(process.errorLines.size(), 1u);
    EXPECT_NE(process.errorLines[0].find("wrong invoke key"), std::string::npos);
    EXPECT_EQ(process.errorLines[0].find(key), std::string::npos);
    EXPECT_EQ(process.errorLines[0].find("wrong\""), std::string::npos);
}

// Reports a page causes at will are written at most once a second; what is still counted when
// the program ends is written then, so that none goes unreported.
TEST_F(BridgeIntegrationTest, WrongKeysStillCountedAtTheEndAreWrittenAsTheProgramEnds) {
    withPage([&](Application&, HeadlessWebView& view) {
        for (int n = 0; n < 3; ++n) {
            auto dropped =
                view.sendSchemeRequest(post("plugin%3Aapp%7Cname", "wrong", "https://dovrel.com"));
            EXPECT_EQ(dropped->responses, 0);
        }
        EXPECT_EQ(process.errorLines.size(), 1u);
    });
    EXPECT_EQ(process.errorLines,
              (std::vector<std::string>{
                  "dovrel: dropped a bridge request that carried a wrong invoke key",
                  "dovrel: dropped a bridge request that carried a wrong invoke key (and 1 more "
                  "since the last report)"}));
}

// What the UI process saw commit in the main frame decides whether a local origin is granted:
// the origin and frame address a request carries come from the web process, which may be a
// foreign site's, and a request of a document that has gone is not the shown page's.
// On both carriers, a claimed origin counts only under the page the main frame has committed,
// as the shell saw it commit: the product's own origin under its local page, its www. form
// under any of the product's pages, neither under another site.
TEST_F(BridgeIntegrationTest, AnOriginIsGrantedOnlyUnderTheProductsPageInTheMainFrame) {
    withPage([&](Application& app, HeadlessWebView& view) {
        const std::string key = app.invokeKey();
        const auto name = [&](const std::string& origin, DocumentNumber document = 0) {
            SchemeRequest request = post("plugin%3Aapp%7Cname", key, origin);
            request.document = document;
            return bodyOf(*view.sendSchemeRequest(std::move(request)));
        };
        const auto posted = [&](const std::string& frameUrl) {
            const std::size_t before = view.evaluatedScripts().size();
            view.postScriptMessage(nlohmann::json{{"cmd", "plugin:app|name"},
                                                  {"callback", 11},
                                                  {"error", 12},
                                                  {"payload", nlohmann::json::object()},
                                                  {"__SHELL_INVOKE_KEY__", key}}
                                       .dump(),
                                   frameUrl);
            headless.eventLoop.runPending();
            std::string scripts;
            for (std::size_t i = before; i < view.evaluatedScripts().size(); ++i) {
                scripts += view.evaluatedScripts()[i];
            }
            return scripts.find("Dovrel") != std::string::npos ? "\"Dovrel\""
                   : scripts.find("not allowed by ACL") != std::string::npos
                       ? "\"Command plugin:app|name not allowed by ACL\""
                       : scripts;
        };
        const std::string granted = "\"Dovrel\"";
        const std::string refused = "\"Command plugin:app|name not allowed by ACL\"";
        const struct {
            const char* shown;
            const char* origin;
            const std::string& answer;
        } cases[] = {
            {"https://dovrel.com/desktop", "https://dovrel.com", granted},
            {"https://dovrel.com/desktop", "https://www.dovrel.com", granted},
            {"https://www.dovrel.com/desktop", "https://dovrel.com", refused},
            {"https://www.dovrel.com/desktop", "https://www.dovrel.com", granted},
            {"https://evil.com/desktop", "https://dovrel.com", refused},
            {"https://evil.com/desktop", "https://www.dovrel.com", refused},
            {"https://dovrel.com.evil.com/", "https://www.dovrel.com", refused},
        };
        for (const auto& c : cases) {
            view.navigate(c.shown);
            EXPECT_EQ(name(c.origin), c.answer) << c.origin << " under " << c.shown;
            EXPECT_EQ(posted(std::string(c.origin) + "/desktop"), c.answer)
                << c.origin << " posted under " << c.shown;
        }
        view.navigate("https://dovrel.com/desktop");
        const DocumentNumber product = view.document();
        view.navigate("https://dovrel.com/desktop");
        // Addressed to an earlier document, even the product's: not the page shown now.
        EXPECT_EQ(name("https://dovrel.com", product), refused);
    });
}

TEST_F(BridgeIntegrationTest, ScriptMessagesAreAnsweredWithScripts) {
    withPage([&](Application& app, HeadlessWebView& view) {
        const std::string key = app.invokeKey();
        auto message = [&](const std::string& cmd) {
            return nlohmann::json{{"cmd", cmd},
                                  {"callback", 11},
                                  {"error", 12},
                                  {"payload", nlohmann::json::object()},
                                  {"__SHELL_INVOKE_KEY__", key}}
                .dump();
        };
        view.postScriptMessage(message("plugin:app|identifier"), "https://dovrel.com/desktop");
        view.postScriptMessage(message("plugin:tray|new"), "https://www.dovrel.com/desktop");
        // Each message is judged by the address it came from, also right after another one.
        view.postScriptMessage(message("plugin:app|name"), "https://dovrel.com.evil.com/desktop");
        view.postScriptMessage(message("plugin:app|version"), "https://dovrel.com/desktop");
        const std::string keyed = R"({"__SHELL_INVOKE_KEY__":")" + key + R"(","cmd":)";
        view.postScriptMessage(keyed + R"("x"})", "https://dovrel.com/desktop");
        // Text the page wrote, quoted by the parser's error, is cut before it reaches the console.
        const std::string unterminated = keyed + "\"" + std::string(100000, 'x');
        view.postScriptMessage(unterminated, "https://dovrel.com/desktop");
        // Without this launch's key nothing is parsed, so nothing is reported to the page.
        view.postScriptMessage(R"({"cmd":"no key"})", "https://dovrel.com/desktop");
        view.postScriptMessage(message("plugin:app|name"), "not a url"); // ignored
        view.postScriptMessage(message("plugin:app|name") + "\xFF",
                               "https://dovrel.com/"); // ignored
        headless.eventLoop.runPending();
        // The answers reach the page in order: the first at once, those after it in the same
        // turn of the loop as one batch of callback calls (id, then value).
        std::string evaluated;
        for (const std::string& script : view.evaluatedScripts()) {
            evaluated += script;
        }
        std::size_t at = 0;
        for (const char* script : {
                 R"(window.__SHELL_INTERNALS__.runCallback(11, "com.dovrel.desktop"))",
                 R"(12, "plugin tray not found",)",
                 R"(12, "Command plugin:app|name not allowed by ACL",)",
                 R"(11, "0.1.0",)",
                 R"(console.error("missing field `callback`"))",
             }) {
            at = evaluated.find(script, at);
            EXPECT_NE(at, std::string::npos) << script << " in " << evaluated;
        }
        const std::size_t quoted = evaluated.find("console.error(\"parse error");
        ASSERT_NE(quoted, std::string::npos) << evaluated.substr(evaluated.find("console"), 600);
        const std::size_t end = evaluated.find(" bytes)\")", quoted);
        ASSERT_NE(end, std::string::npos) << evaluated.substr(quoted, 400);
        EXPECT_LT(end - quoted, kMaxShownText + 40) << evaluated.substr(quoted, 400);
        EXPECT_EQ(evaluated.find("no key"), std::string::npos);
    });
}

TEST_F(BridgeIntegrationTest, PageInputIsTakenInOnlyWithinItsLimits) {
    // Calls to plugin:test|hold stay unanswered until the test answers them.
    std::vector<BridgeResponder> held;
    auto hold = [&](const PluginDependencies&) {
        return Plugin{.name = "test",
                      .commands = {{"hold", Runs::OnUiThread, [&](CommandCall& call) {
                                        held.push_back(std::move(call.responder));
                                    }}}};
    };
    withPage(
        [&](Application& app, HeadlessWebView& view) {
            const std::string key = app.invokeKey();
            auto raw = [&](std::size_t size) {
                SchemeRequest request = post("plugin%3Atest%7Chold", key, "https://dovrel.com");
                request.headers[0].second = "application/octet-stream";
                request.body.assign(size, 7);
                return view.sendSchemeRequest(std::move(request));
            };
            // One body over the limit is refused whole, and nothing of it is held.
            auto tooLarge = raw(kMaxRequestBody + 1);
            EXPECT_EQ(tooLarge->response->status, 500);
            EXPECT_EQ(bodyOf(*tooLarge), requestTooLargeText());
            EXPECT_EQ(app.requestBytes().used(), 0u);

            // Bodies of calls in flight count together until their calls are done.
            const std::size_t large = 30 << 20;
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(raw(large)->responses, 0) << "held by the command";
            }
            EXPECT_EQ(app.requestBytes().used(), 4 * large);
            auto spent = raw(large);
            EXPECT_EQ(bodyOf(*spent), tooMuchInFlightText());
            const std::string message = nlohmann::json{
                {"cmd", "plugin:test|hold"},
                {"callback", 1},
                {"error", 2},
                {"payload", std::string(large, 'x')},
                {"__SHELL_INVOKE_KEY__",
                 key}}.dump();
            view.postScriptMessage(message, "https://dovrel.com/desktop");
            view.postScriptMessage(std::string(kMaxRequestBody + 1, ' '),
                                   "https://dovrel.com/desktop");
            headless.eventLoop.runPending();
            std::string evaluated;
            for (const std::string& script : view.evaluatedScripts()) {
                evaluated += script;
            }
            EXPECT_NE(evaluated.find(consoleErrorText(tooMuchInFlightText())), std::string::npos);
            EXPECT_NE(evaluated.find(consoleErrorText(requestTooLargeText())), std::string::npos);

            // Once answered, they hold nothing, and new calls fit again.
            for (BridgeResponder& responder : held) {
                responder.respond(BridgeResponse::ok(nullptr));
            }
            held.clear();
            EXPECT_EQ(app.requestBytes().used(), 0u);
            EXPECT_EQ(raw(large)->responses, 0);
            EXPECT_EQ(app.requestBytes().used(), large);
            held.clear();
        },
        {hold}, {"plugin:test|hold"});
}

} // namespace
} // namespace dovrel
