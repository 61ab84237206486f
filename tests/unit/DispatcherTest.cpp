// The dispatcher's order of checks and its three error texts, on the program's own table.
#include "bridge/Dispatcher.h"

#include "bridge/ResourceStore.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/HeadlessTaskSpawner.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// Twenty characters. The wrong-key test cuts, extends, doubles and reverses this value and also
// tries twenty times the letter a, so a replacement must not be a palindrome or that repeated
// letter, or a "wrong" key would equal the right one.
constexpr const char* kKey = "0123456789abcdefghij";

// Each test gets a fresh fixture, so `log` and `handled` start empty. The handlers and the log
// callback capture `this` and write into those two vectors, which is how a test sees what ran and
// what was reported.
class DispatcherTest : public ::testing::Test {
protected:
    // The plugin list is still empty when the dispatcher is built; the body fills it afterwards,
    // and the dispatcher finds those plugins when a request arrives. `value()` throws if the host
    // or the URL is rejected, so no test runs on missing rules.
    DispatcherTest()
        : rules(AccessRules::forWebHost("dovrel.com").value()),
          dispatcher(kKey, *rules,
                     OriginClassifier(Url::parse("https://dovrel.com/desktop").value()), plugins,
                     workers, [this](std::string_view line) { log.emplace_back(line); }) {
        // A plugin that is not in this list can still pass the access rules: `tray` does, and the
        // routing table needs it to stay absent to get "plugin tray not found".
        for (const char* name : {"notification", "path", "event", "window", "webview", "app",
                                 "resources", "image", "menu", "__SHELL_CHANNEL__"}) {
            // The lambda keeps `name` as a pointer, which stays valid because the names are string
            // literals. The same handler serves three commands, so the record takes the command
            // from the call: `title` of `window` becomes "window/title".
            auto handle = [this, name](CommandCall& call) {
                handled.push_back(std::string(name) + "/" + call.command);
                call.respond(nlohmann::json("handled"));
            };
            // `title` and `fetch` answer inside dispatch, while `inner_size` answers only once the
            // loop has run its task. A command that the rules allow but that is not registered
            // here, such as `activity_name`, ends in "not found".
            plugins.add(Plugin{.name = name,
                               .commands = {{"title", Runs::OnUiThread, handle},
                                            {"fetch", Runs::OnUiThread, handle},
                                            {"inner_size", Runs::OnWorkerPool, handle}}});
        }
    }

    // Dispatches and returns the answer, or nothing when none came.
    std::optional<BridgeResponse> call(const std::string& command,
                                       const std::string& origin = "https://dovrel.com",
                                       const std::string& key = kKey,
                                       const std::string& window = "main",
                                       MainFrameShows mainFrame = MainFrameShows::LocalPage) {
        // Stays empty when dispatch returns without an answer. That is the result for a wrong key,
        // and also for a pool command that has not run yet.
        std::optional<BridgeResponse> answer;
        BridgeRequest request{.command = command,
                              .callback = 1,
                              .error = 2,
                              .origin = Url::parse(origin).value(),
                              .body = nlohmann::json::object(),
                              .headers = {},
                              .invokeKey = key,
                              .page = {window, 1, 1},
                              .duplicates = {},
                              .mainFrame = mainFrame};
        dispatcher.dispatch(std::move(request),
                            BridgeResponder(loop, [&](BridgeResponse r) { answer = std::move(r); }),
                            window);
        return answer;
    }
    static std::string errorOf(const std::optional<BridgeResponse>& r) {
        return r && r->kind == BridgeResponse::Kind::Error ? r->error.get<std::string>() : "<none>";
    }

    HeadlessEventLoop loop;
    std::shared_ptr<const AccessRules> rules;
    PluginList plugins;
    // Pool tasks are queued on the loop and wait for `loop.runPending()`, so a test decides when
    // they run. The loop must be declared before this member.
    HeadlessTaskSpawner workers{loop};
    std::vector<std::string> log;
    std::vector<std::string> handled;
    // Must stay below the members its constructor is given. Members are initialised in the order
    // of declaration, so further up `*rules` would be dereferenced before `rules` is set. Being
    // last, it is also the first to be destroyed.
    Dispatcher dispatcher;
};

TEST_F(DispatcherTest, WrongKeysGetNoAnswerAndAtMostALineASecondThatNamesNoKey) {
    const std::string key = kKey;
    // Near misses for a sloppy comparison: a prefix one character short, the key with something
    // added behind or in front, the key twice, another text of the right length, and the right
    // characters in reverse order.
    const std::string wrongKeys[] = {std::string(),
                                     key.substr(0, 19),
                                     key + "k",
                                     " " + key,
                                     key + key,
                                     std::string(20, 'a'),
                                     std::string(key.rbegin(), key.rend())};
    for (const std::string& wrong : wrongKeys) {
        // Command, origin and window are those of a request that is handled with the right key, so
        // the key alone explains the silence.
        EXPECT_FALSE(call("plugin:window|title", "https://dovrel.com", wrong)) << wrong;
    }
    // All within a second: the first is reported, the others are counted for the next line.
    ASSERT_EQ(log.size(), 1u);
    // The whole line is compared, so adding the received or the expected key to the message would
    // fail here.
    EXPECT_EQ(log[0], "dovrel: dropped a bridge request that carried a wrong invoke key");
    EXPECT_TRUE(handled.empty()) << "no command may run with a wrong key";
}

TEST_F(DispatcherTest, RoutesWithTheThreeErrorTexts) {
    struct Case {
        const char* command;
        const char* origin;
        const char* answer; // the error text, or "handled"
    };
    const Case cases[] = {
        {"plugin:window|title", "https://dovrel.com", "handled"},
        {"plugin:window|title", "https://www.dovrel.com", "handled"},
        {"plugin:window|title", "https://evil.com",
         "Command plugin:window|title not allowed by ACL"},
        {"plugin:window|close", "https://dovrel.com",
         "Command plugin:window|close not allowed by ACL"},
        {"plugin:window|title|extra", "https://dovrel.com",
         "Command plugin:window|title|extra not allowed by ACL"},
        {"plugin:", "https://dovrel.com", "Command plugin: not allowed by ACL"},
        {"plugin:window", "https://dovrel.com", "Command plugin:window not allowed by ACL"},
        {"plugin:tray|new", "https://dovrel.com", "plugin tray not found"},
        {"plugin:window|activity_name", "https://dovrel.com", "Command activity_name not found"},
        {"greet", "https://dovrel.com", "Command greet not found"},
        {"greet", "https://www.dovrel.com", "Command greet not allowed by ACL"},
        {"PLUGIN:window|title", "https://dovrel.com", "Command PLUGIN:window|title not found"},
        {"plugin:Window|title", "https://dovrel.com",
         "Command plugin:Window|title not allowed by ACL"},
        {"plugin%3Awindow%7Ctitle", "https://dovrel.com",
         "Command plugin%3Awindow%7Ctitle not found"},
        {"plugin:__SHELL_CHANNEL__|fetch", "https://www.dovrel.com", "handled"},
        {"plugin:__SHELL_CHANNEL__|fetch", "https://evil.com", "data not found"},
        {"plugin:__SHELL_CHANNEL__|fetch|x", "https://evil.com",
         "Command plugin:__SHELL_CHANNEL__|fetch|x not allowed by ACL"},
    };
    for (const Case& c : cases) {
        auto answer = call(c.command, c.origin);
        // Every command in the table that gets through is a UI-thread one, so the answer must be
        // there already.
        ASSERT_TRUE(answer) << c.command;
        // Converted to `std::string` because comparing two `const char*` would compare addresses.
        if (std::string(c.answer) == "handled") {
            EXPECT_EQ(answer->kind, BridgeResponse::Kind::OkJson) << c.command << " " << c.origin;
        } else {
            EXPECT_EQ(errorOf(answer), c.answer) << c.command << " " << c.origin;
        }
    }
}

// The origin of a call is what the sender's web process says: a local origin is believed only
// under a local page in the main frame, any other only under one of the product's pages. Parked
// channel data goes only to the product's origins, believed the same way.
TEST_F(DispatcherTest, AnOriginCountsOnlyUnderTheMainFramePageItNeeds) {
    using enum MainFrameShows;
    const std::string title = "Command plugin:window|title not allowed by ACL";
    const std::string greet = "Command greet not allowed by ACL";
    // Example: `greet` from the local origin gives "not found" under a local page, but the ACL
    // text under a product page, because the origin is no longer believed there. A www origin
    // holds under both local and product pages and fails under `Other`. For the channel fetch the
    // refusal reads "data not found".
    const struct {
        MainFrameShows shown;
        const char* command;
        const char* origin;
        std::string answer;
    } cases[] = {
        {LocalPage, "plugin:window|title", "https://dovrel.com", "handled"},
        {LocalPage, "plugin:window|title", "https://www.dovrel.com", "handled"},
        {ProductPage, "plugin:window|title", "https://dovrel.com", title},
        {ProductPage, "greet", "https://dovrel.com", greet},
        {ProductPage, "plugin:window|title", "https://www.dovrel.com", "handled"},
        {Other, "plugin:window|title", "https://dovrel.com", title},
        {Other, "greet", "https://dovrel.com", greet},
        {Other, "plugin:window|title", "https://www.dovrel.com", title},
        {LocalPage, "plugin:__SHELL_CHANNEL__|fetch", "https://dovrel.com", "handled"},
        {ProductPage, "plugin:__SHELL_CHANNEL__|fetch", "https://www.dovrel.com", "handled"},
        {ProductPage, "plugin:__SHELL_CHANNEL__|fetch", "https://dovrel.com", "data not found"},
        {LocalPage, "plugin:__SHELL_CHANNEL__|fetch", "https://evil.com", "data not found"},
        {Other, "plugin:__SHELL_CHANNEL__|fetch", "https://dovrel.com", "data not found"},
        {Other, "plugin:__SHELL_CHANNEL__|fetch", "https://www.dovrel.com", "data not found"},
    };
    for (const auto& c : cases) {
        // All rows share one fixture, so without this the count of one below would include
        // commands of earlier rows.
        handled.clear();
        auto answer = call(c.command, c.origin, kKey, "main", c.shown);
        ASSERT_TRUE(answer) << c.command;
        // A scoped enum has no stream output, so failures print its number.
        const auto shown = static_cast<int>(c.shown);
        if (c.answer == "handled") {
            EXPECT_EQ(answer->kind, BridgeResponse::Kind::OkJson)
                << c.command << " " << c.origin << " under " << shown;
            EXPECT_EQ(handled.size(), 1u);
        } else {
            EXPECT_EQ(errorOf(answer), c.answer) << c.command << " " << c.origin << " " << shown;
            // The error text alone would not show that the handler was skipped.
            EXPECT_TRUE(handled.empty()) << c.command << " " << c.origin << " under " << shown;
        }
    }
}

TEST_F(DispatcherTest, APoolCommandRunsAsATaskOfThePoolAndAnswersWhenItHasRun) {
    auto answer = call("plugin:window|inner_size");
    // The task is queued but the loop has not run, so there is neither an answer nor a record yet.
    EXPECT_FALSE(answer) << "answered while the request was being dispatched";
    EXPECT_TRUE(handled.empty());
    std::optional<BridgeResponse> later;
    dispatcher.dispatch(BridgeRequest{.command = "plugin:window|inner_size",
                                      .callback = 1,
                                      .error = 2,
                                      .origin = Url::parse("https://dovrel.com").value(),
                                      .body = nlohmann::json::object(),
                                      .headers = {},
                                      .invokeKey = kKey,
                                      .page = {"main", 1, 1},
                                      .duplicates = {},
                                      .mainFrame = MainFrameShows::LocalPage},
                        BridgeResponder(loop, [&](BridgeResponse r) { later = std::move(r); }),
                        "main");
    loop.runPending();
    ASSERT_TRUE(later);
    // `json` holds serialised text, hence the quotes around the string.
    EXPECT_EQ(later->json, "\"handled\"");
    // One entry for each of the two requests dispatched above; both tasks waited for the same
    // `runPending()`.
    EXPECT_EQ(handled, (std::vector<std::string>{"window/inner_size", "window/inner_size"}));
}

TEST_F(DispatcherTest, RefusesOtherWindowsWhateverTheOrigin) {
    // Only the window label differs from a request that is handled elsewhere in these tests, so
    // the label alone causes this refusal.
    EXPECT_EQ(errorOf(call("plugin:window|title", "https://dovrel.com", kKey, "other")),
              "Command plugin:window|title not allowed by ACL");
    EXPECT_EQ(errorOf(call("plugin:window|title", "shell://localhost", kKey, "Main")),
              "Command plugin:window|title not allowed by ACL");
}

TEST(CommandSplit, SplitsAtTheFirstTwoBars) {
    // The columns are input, `isPlugin`, plugin and command. Text after a second bar is dropped:
    // `plugin:a|b|c` gives `a` and `b`. Without the exact lower-case prefix the whole input
    // becomes the command, bars included.
    const std::tuple<const char*, bool, const char*, const char*> cases[] = {
        {"plugin:window|title", true, "window", "title"},
        {"plugin:window", true, "window", ""},
        {"plugin:a|b|c", true, "a", "b"},
        {"plugin:", true, "", ""},
        {"plugin:|x", true, "", "x"},
        {"greet", false, "", "greet"},
        {"Plugin:a|b", false, "", "Plugin:a|b"},
    };
    for (const auto& [text, isPlugin, plugin, command] : cases) {
        const CommandAddress a = splitCommand(text);
        EXPECT_EQ(a.isPlugin, isPlugin) << text;
        EXPECT_EQ(a.plugin, plugin) << text;
        EXPECT_EQ(a.command, command) << text;
    }
}

TEST(ConstantTimeEquals, ComparesWholeStrings) {
    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_TRUE(constantTimeEquals("", ""));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    // A comparison that wraps around the shorter string would find "abc" equal to "abcabc", so the
    // lengths must count too. Both argument orders are checked because such a slip can show in
    // just one of them.
    EXPECT_FALSE(constantTimeEquals("abc", "abcabc"));
    EXPECT_FALSE(constantTimeEquals("abcabc", "abc"));
    EXPECT_FALSE(constantTimeEquals("", "a"));
    EXPECT_FALSE(constantTimeEquals("a", ""));
}

} // namespace
} // namespace dovrel
