// The notification plugin on the headless backend: what reaches the desktop, which notifications
// are tracked, and how the user's answer reaches the page's listeners.
#include "base/Utf8.h"
#include "commands/notification/NotificationPlugin.h"
#include "commands/notification/NotificationService.h"
#include "platform/OsProfile.h"
#include "tests/support/TestPluginHost.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

using nlohmann::json;
using Kind = DeliveryOutcome::Kind;

// Drives the notification plugin as a page would, with command names and JSON payloads, and
// watches both ends: the deliveries the headless notification centre recorded and the channel
// messages the page got back. Action types, listeners and deliveries pile up over the calls of one
// test, so the order of calls matters there. GoogleTest builds a new fixture for each test, so
// nothing carries over to the next.
class NotificationCommandsTest : public ::testing::Test {
protected:
    // The answer comes back as JSON text: "null" for a command that succeeds without a value, an
    // object with an "error" key for a refusal.
    std::string run(const std::string& command, json payload = json::object()) {
        return host.answerText(plugin, command, std::move(payload));
    }
    const std::vector<HeadlessNotificationCenter::Delivery>& deliveries() {
        return host.platform.notificationCenter.deliveries();
    }
    // The channel number travels inside the handler text, so 5 is sent as "__CHANNEL__:5". An
    // ASSERT that fails in here leaves only this helper; the calling test goes on.
    void listen(int channel) {
        ASSERT_EQ(run("register_listener", {{"event", "actionPerformed"},
                                            {"handler", "__CHANNEL__:" + std::to_string(channel)}}),
                  "null");
    }
    // The channel messages the page received: the JSON each carried.
    std::vector<json> received() { return host.channelMessages(); }

    // Built with dump() so that quotes inside a message are escaped the same way as in the answer,
    // as in the "Hi" case below.
    static std::string errorText(const std::string& message) {
        return json{{"error", message}}.dump();
    }

    // Declared before the plugin, whose initializer calls host.dependencies(). Members are
    // destroyed in reverse order, so the host also outlives the plugin.
    test::TestPluginHost host;
    Plugin plugin = makeNotificationPlugin(host.dependencies());
};

TEST_F(NotificationCommandsTest, WithoutAListenerANotificationIsShownAndNothingIsTracked) {
    // Names an action type that was not registered; with no listener either, the delivery is Plain
    // and has no buttons.
    EXPECT_EQ(run("notify", {{"options", {{"body", "there"}, {"actionTypeId", "t"}}}}), "null");
    EXPECT_EQ(run("notify", {{"options", {{"title", ""}, {"sound", "bell"}}}}), "null");
    ASSERT_EQ(deliveries().size(), 2u);
    // Refers into the delivery vector, which may move its elements when another notification is
    // added. Use it only before the next notify.
    const OsNotificationRequest& first = deliveries()[0].request;
    EXPECT_EQ(first.title, "Dovrel"); // no title: the product's name
    EXPECT_EQ(first.body, "there");
    EXPECT_EQ(first.appName, "Dovrel");
    EXPECT_EQ(first.identity, "com.dovrel.desktop");
    EXPECT_TRUE(first.actions.empty());
    EXPECT_EQ(deliveries()[0].mode, DeliveryMode::Plain);
    EXPECT_EQ(deliveries()[1].request.title, ""); // an empty title stays empty
    // Over-long texts are cut before they reach the desktop.
    EXPECT_EQ(
        run("notify",
            {{"options", {{"title", std::string(5000, 't')}, {"body", std::string(100000, 'b')}}}}),
        "null");
    // The texts are single-byte letters, so the cut lands exactly on each limit.
    EXPECT_EQ(deliveries()[2].request.title.size(), kMaxNotificationTitle);
    EXPECT_EQ(deliveries()[2].request.body.size(), kMaxNotificationBody);
    EXPECT_EQ(deliveries()[1].request.sound, "bell");

    // Answers are compared as JSON text, so a string keeps its quotes while a boolean stands bare.
    EXPECT_EQ(run("request_permission"), R"("granted")");
    EXPECT_EQ(run("is_permission_granted"), "true");
    // An unknown command gives the host's marker text and not an error object, which tells it
    // apart from a command that refused its arguments.
    for (const char* missing : {"get_active", "cancel", "show", "batch", "permission_state"}) {
        EXPECT_EQ(run(missing), "<no such command>") << missing;
    }
}

TEST_F(NotificationCommandsTest, ArgumentsAreRefusedInTheRoutersWords) {
    const std::pair<json, std::string> cases[] = {
        {json::object(),
         "invalid args `options` for command `notify`: command notify missing required key "
         "options"},
        {{{"options", "Hi"}},
         "invalid args `options` for command `notify`: invalid type: string \"Hi\", expected "
         "struct NotificationOptions"},
        {{{"options", {{"schedule", {{"every", {{"interval", "Hourly"}, {"count", 1}}}}}}}},
         "invalid args `options` for command `notify`: unknown every kind 'Hourly'"},
    };
    for (const auto& [payload, message] : cases) {
        EXPECT_EQ(run("notify", payload), errorText(message)) << payload;
    }
    // An interval in capitals is accepted, so "Hourly" above was refused for the word and not for
    // its letter case.
    EXPECT_EQ(run("notify",
                  {{"options", {{"schedule", {{"every", {{"interval", "HOUR"}, {"count", 1}}}}}}}}),
              "null");
    EXPECT_EQ(run("register_action_types", {{"types", {{{"actions", json::array()}}}}}),
              errorText("invalid args `types` for command `register_action_types`: missing "
                        "field `id`"));
    // An entry may be an object or an array holding its one field: this list is [{"id":1},[2]].
    // The list may also be left out, but an entry such as [1,2] is one element too long.
    EXPECT_EQ(run("remove_active", {{"notifications", {{{"id", 1}}, {2}}}}), "null");
    EXPECT_EQ(run("remove_active"), "null");
    EXPECT_EQ(run("remove_active", {{"notifications", {{1, 2}}}}),
              errorText("invalid args `notifications` for command `remove_active`: invalid "
                        "length 2, expected struct ActiveNotification with 1 element"));
    // Only the start is compared, so the reason that follows the argument's name can change
    // without breaking this test.
    EXPECT_TRUE(
        run("register_listener", {{"event", "actionPerformed"}, {"handler", "x"}})
            .starts_with(R"({"error":"invalid args `handler` for command `register_listener`)"));
}

TEST_F(NotificationCommandsTest, ClicksReachEveryListenerWithTheOptionsEchoed) {
    ASSERT_EQ(
        run("register_action_types",
            {{"types",
              {{{"id", "pick"},
                {"actions", {{{"id", "a"}, {"title", "A"}}, {{"id", "b"}, {"title", "B"}}}}}}}}),
        "null");
    listen(5);
    listen(6);
    ASSERT_EQ(run("notify", {{"options", {{"id", 9}, {"title", "T"}, {"actionTypeId", "pick"}}}}),
              "null");
    ASSERT_EQ(run("notify", {{"options", {{"id", 10}, {"actionTypeId", "unknown"}}}}), "null");
    ASSERT_EQ(deliveries().size(), 2u);
    EXPECT_EQ(deliveries()[0].mode, DeliveryMode::Tracked);
    ASSERT_EQ(deliveries()[0].request.actions.size(), 2u);
    EXPECT_EQ(deliveries()[0].request.actions[1].title, "B");
    EXPECT_TRUE(deliveries()[1].request.actions.empty()); // an unknown type: no buttons

    // Outcome → what each listener receives (nothing for the rest).
    const std::pair<DeliveryOutcome, std::optional<std::string>> outcomes[] = {
        {{Kind::ContentsClick, ""}, "tap"},     {{Kind::ActionButton, "b"}, "b"},
        {{Kind::None, ""}, std::nullopt},       {{Kind::CloseButton, "Close"}, std::nullopt},
        {{Kind::Reply, "typed"}, std::nullopt},
    };
    // Each round sends a new notification and settles that one, hence the index size() - 1. The
    // scripts are cleared first so that messages of the round before are not counted again.
    for (const auto& [outcome, actionId] : outcomes) {
        host.scripts.clear();
        ASSERT_EQ(run("notify", {{"options", {{"id", 9}, {"actionTypeId", "pick"}}}}), "null");
        host.platform.notificationCenter.settle(deliveries().size() - 1, outcome);
        // Pending work has to run before the messages are read. Without it the rounds that expect
        // silence would pass merely because nothing had been handled yet.
        host.platform.eventLoop.runPending();
        const std::vector<json> messages = received();
        if (!actionId) {
            EXPECT_TRUE(messages.empty()) << messages.size();
            // Leaves before messages[0] is read, since the list is empty here. Text in the outcome
            // makes no difference: "Close" and "typed" are not passed on either.
            continue;
        }
        ASSERT_EQ(messages.size(), 2u); // both listeners
        EXPECT_EQ(messages[0]["actionId"], *actionId);
        EXPECT_TRUE(messages[0]["inputValue"].is_null());
        EXPECT_EQ(messages[0]["notification"]["id"], 9);
        EXPECT_EQ(messages[0]["notification"]["actionTypeId"], "pick");
        // The page gave two options, yet 20 keys come back: fields it left out are echoed too.
        EXPECT_EQ(messages[0]["notification"].size(), 20u);
        EXPECT_EQ(messages[0], messages[1]);
    }
}

TEST_F(NotificationCommandsTest, ListenersAreRemovedAllAtOnceAndDroppedWithTheirDocument) {
    listen(5);
    listen(5);
    // One removal by channel number takes away both registrations of channel 5.
    EXPECT_EQ(run("remove_listener", {{"event", "actionPerformed"}, {"channelId", 5}}), "null");
    ASSERT_EQ(run("notify", {{"options", json::object()}}), "null");
    EXPECT_EQ(deliveries().back().mode, DeliveryMode::Plain); // nobody listens any more

    // A listener of an earlier document hears nothing and is dropped at the next registration.
    listen(7);
    ASSERT_EQ(run("notify", {{"options", {{"title", "x"}}}}), "null");
    // The page moves on after the notification went out and before it is answered. A contents
    // click does reach a live listener, as the test above shows, so the silence here comes from
    // the navigation.
    host.navigate();
    host.scripts.clear();
    host.platform.notificationCenter.settle(deliveries().size() - 1, {Kind::ContentsClick, ""});
    host.platform.eventLoop.runPending();
    EXPECT_TRUE(received().empty());
    // Nor does that listener make a later notification tracked, with buttons nobody hears.
    ASSERT_EQ(run("notify", {{"options", {{"title", "y"}}}}), "null");
    host.platform.eventLoop.runPending();
    EXPECT_EQ(deliveries().back().mode, DeliveryMode::Plain);
}

TEST_F(NotificationCommandsTest, TheActionTypeRegistryIsBounded) {
    // Makes count types with consecutive ids and no actions: types(5, 1) holds only t5.
    auto types = [](int from, int count) {
        json out = json::array();
        for (int i = from; i < from + count; ++i) {
            out.push_back({{"id", "t" + std::to_string(i)}});
        }
        return json{{"types", out}};
    };
    // Fills the registry to its limit with t0 to t1023; the calls below rely on it being full.
    ASSERT_EQ(run("register_action_types", types(0, int(kMaxNotificationActionTypes))), "null");
    EXPECT_EQ(run("register_action_types", types(5, 1)), "null"); // replacing one is fine
    // Asks for t1023, which is already there, and t1024, which is new: one more than the 1024
    // allowed.
    EXPECT_EQ(run("register_action_types", types(int(kMaxNotificationActionTypes) - 1, 2)),
              errorText("too many notification action types: at most 1024"));

    // Each type is bounded too, and a registration past a bound is refused whole.
    auto withActions = [](std::size_t count, const std::string& title) {
        json actions = json::array();
        for (std::size_t i = 0; i < count; ++i) {
            actions.push_back({{"id", "a" + std::to_string(i)}, {"title", title}});
        }
        return json{{"types", {{{"id", "t5"}, {"actions", actions}}}}};
    };
    const std::string longest(kMaxActionText, 'x');
    // Exactly on both limits, 16 actions with titles of 256 bytes, and still accepted; the next
    // two calls each go one past a limit.
    EXPECT_EQ(run("register_action_types", withActions(kMaxActionsPerType, longest)), "null");
    EXPECT_EQ(run("register_action_types", withActions(kMaxActionsPerType + 1, "x")),
              errorText("too many actions in notification action type: at most 16"));
    EXPECT_EQ(run("register_action_types", withActions(1, longest + "x")),
              errorText("notification action type text too long: at most 256 bytes"));
    // The limit covers the type's own id as well. This id is also new to a full registry, so the
    // answer shows that the text length is reported ahead of the number of types.
    EXPECT_EQ(run("register_action_types",
                  {{"types", {{{"id", longest + "x"}, {"actions", json::array()}}}}}),
              errorText("notification action type text too long: at most 256 bytes"));
}

TEST(NotificationTexts, AreCutAtACharacterBoundaryAndSoundsAreThemeNames) {
    EXPECT_EQ(utf8PrefixOfAtMost("abc", 3), "abc");
    EXPECT_EQ(utf8PrefixOfAtMost("abcd", 3), "abc");
    EXPECT_EQ(utf8PrefixOfAtMost("a\xC3\xA9", 2), "a"); // é is two bytes: not split
    // Two characters of three bytes each: a limit of 4 falls one byte into the second, so the cut
    // goes back to 3.
    EXPECT_EQ(utf8PrefixOfAtMost("\xE2\x82\xAC\xE2\x82\xAC", 4), "\xE2\x82\xAC");
    // Pairs a requested sound with the theme name it becomes. A dot inside a name is kept, but a
    // leading dot, a path or a URL gives no name at all.
    const std::pair<std::optional<std::string>, std::optional<std::string>> sounds[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"NSUserNotificationDefaultSoundName", "message-new-instant"},
        {"bell", "bell"},
        {"message.new_2-x", "message.new_2-x"},
        {"../../etc/passwd", std::nullopt},
        {"/usr/share/sounds/x.oga", std::nullopt},
        {".hidden", std::nullopt},
        {"file:///x", std::nullopt},
    };
    for (const auto& [sound, expected] : sounds) {
        EXPECT_EQ(desktopSoundName(sound), expected) << sound.value_or("<none>");
    }
}

TEST(NotificationStyles, ButtonsPerSystemAndTitlesBackToActions) {
    // The title "A" appears twice and "B,C" holds a comma, the two cases where titles and actions
    // do not match one to one. On macOS the three actions become "Options" and four entries.
    const std::vector<OsNotificationAction> actions = {{"a", "A"}, {"b", "B,C"}, {"d", "A"}};
    // macOS: one "Options" button listing the titles, a comma splitting one.
    EXPECT_EQ(buttonTitles(kMacOsProfile.notifications, actions),
              (std::vector<std::string>{"Options", "A", "B", "C", "A"}));
    EXPECT_EQ(buttonTitles(kMacOsProfile.notifications, {{"x", "X,Y"}}),
              (std::vector<std::string>{"X,Y"})); // one action: its own button
    // Linux gives each action its own button, so a comma in a title splits nothing.
    EXPECT_EQ(buttonTitles(kLinuxProfile.notifications, actions),
              (std::vector<std::string>{"A", "B,C", "A"}));
    EXPECT_EQ(actionIdForTitle(actions, "A"), "d"); // the later of two with the title
    EXPECT_EQ(actionIdForTitle(actions, "B,C"), "b");
    // "Options" is no action's title, and the answer falls back to the first action.
    EXPECT_EQ(actionIdForTitle(actions, "Options"), "a"); // the listing button itself
    EXPECT_TRUE(kMacOsProfile.notifications.buttonsReportTitles);
    EXPECT_FALSE(kLinuxProfile.notifications.buttonsReportTitles);
    EXPECT_EQ(kMacOsProfile.notifications.unknownAppIdentity, "com.apple.Terminal");
    // desktopSoundName turns this macOS default into the Linux default checked next, so a change
    // to either name also touches the sounds table in the test above.
    EXPECT_EQ(kMacOsProfile.notifications.defaultSound, "NSUserNotificationDefaultSoundName");
    EXPECT_EQ(kLinuxProfile.notifications.defaultSound, "message-new-instant");
}

} // namespace
} // namespace dovrel
