// Events: the name rule, targets, the matching table, the registry and the scripts the commands
// hand to pages.
#include "bridge/Events.h"

#include "bridge/CommandArguments.h"
#include "commands/event/EventPlugin.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "tests/support/TestPluginHost.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

using nlohmann::json;
using Kind = EventTarget::Kind;

// Digits need not be ASCII, as the Arabic-Indic pair shows, and the Roman numeral sign counts as
// well. The four marks are `-`, `/`, `:` and `_`.
TEST(EventName, LettersAndDigitsOfAnyScriptAndFourPunctuationMarks) {
    for (const char* good :
         {"", "a/b:c_d-1", "shell://resize", "événement", "事件", "Ωμέγα", "٣٤", "Ⅻ", "née-2"}) {
        EXPECT_TRUE(isValidEventName(good)) << good;
    }
    // The scripts put the name between single quotes, so a quote, a backslash or a line break let
    // through here would end or change that JavaScript string. The last entry is a byte that is
    // not valid UTF-8.
    for (const char* bad : {"a b", "a'b", "a\\b", "a.b", "a\"b", "a)b", "😀", "a\nb", "\xff"}) {
        EXPECT_FALSE(isValidEventName(bad)) << bad;
    }
}

TEST(EventTargetDecoding, TaggedRecordsAndTheirErrors) {
    // A row sets either `target` or `error`; an empty `target` selects the error branch, where
    // `error` must not be null.
    struct Case {
        const char* input;
        std::optional<EventTarget> target;
        const char* error;
    };
    // `Any` and `App` carry no label, and one that is sent along is dropped instead of refused.
    // The other kinds need a string label. A bare string is not taken as shorthand for a label.
    const Case cases[] = {
        {R"({"kind":"Any"})", EventTarget{Kind::Any, ""}, nullptr},
        {R"({"kind":"App","label":"ignored"})", EventTarget{Kind::App, ""}, nullptr},
        {R"({"kind":"AnyLabel","label":"main"})", EventTarget{Kind::AnyLabel, "main"}, nullptr},
        {R"({"kind":"WebviewWindow","label":"x"})", EventTarget{Kind::WebviewWindow, "x"}, nullptr},
        {R"({"kind":"Window"})", std::nullopt, "missing field `label`"},
        {R"({"kind":"Webview","label":5})", std::nullopt,
         "invalid type: integer `5`, expected a string"},
        {R"({"kind":"Screen","label":"main"})", std::nullopt,
         "unknown variant `Screen`, expected one of `Any`, `AnyLabel`, `App`, `Window`, "
         "`Webview`, `WebviewWindow`"},
        {R"({"label":"main"})", std::nullopt, "missing field `kind`"},
        {R"("main")", std::nullopt, R"(invalid type: string "main", expected an event target)"},
    };
    for (const Case& c : cases) {
        // Spelled with `dovrel::` because plain `json` in this scope means the nlohmann type, not
        // the project's namespace.
        auto decoded = dovrel::json::Decoder<EventTarget>::decode(json::parse(c.input));
        if (c.target) {
            // Has to be an ASSERT: the next line dereferences the result.
            ASSERT_TRUE(decoded) << c.input << ": " << decoded.error().description;
            EXPECT_EQ(*decoded, *c.target) << c.input;
        } else {
            ASSERT_FALSE(decoded) << c.input;
            EXPECT_EQ(decoded.error().description, c.error) << c.input;
        }
    }
}

TEST(EventFilter, MatchingTable) {
    const EventTarget any{Kind::Any, ""};
    const EventTarget app{Kind::App, ""};
    // The label defaults to "main", so two calls without one always agree on it, and a row that is
    // about labels names "other".
    auto t = [](Kind kind, const char* label = "main") {
        return EventTarget{kind, label};
    };
    struct Case {
        EventTarget emitted;
        EventTarget subscription;
        bool matches;
    };
    // An `Any` on either side matches. `AnyLabel` on either side matches a window or web view kind
    // with the same label, but not `App`. Otherwise the kinds must be equal: an emit to `Window`
    // main does not reach a `WebviewWindow` main subscription, nor the reverse.
    const Case cases[] = {
        {t(Kind::Window), any, true},
        {t(Kind::Window), t(Kind::Webview), false},
        {t(Kind::Window), t(Kind::Window), true},
        {t(Kind::Window), t(Kind::Window, "other"), false},
        {t(Kind::Window), t(Kind::AnyLabel), true},
        {t(Kind::Window), t(Kind::WebviewWindow), false},
        {t(Kind::WebviewWindow), t(Kind::AnyLabel), true},
        {t(Kind::WebviewWindow), t(Kind::Window), false},
        {t(Kind::AnyLabel), t(Kind::Window), true},
        {t(Kind::AnyLabel), t(Kind::Webview), true},
        {t(Kind::AnyLabel), t(Kind::WebviewWindow), true},
        {t(Kind::AnyLabel), t(Kind::AnyLabel, "other"), false},
        {t(Kind::AnyLabel), app, false},
        {t(Kind::Webview), t(Kind::Webview), true},
        {app, app, true},
        {app, t(Kind::AnyLabel), false},
        {app, any, true},
        {any, t(Kind::Webview, "other"), true}, // Any emits to everyone
    };
    for (const Case& c : cases) {
        // Both targets are printed because the rows have no names of their own.
        EXPECT_EQ(EventFilter::to(c.emitted).accepts(c.subscription), c.matches)
            << c.emitted.toJson() << " -> " << c.subscription.toJson();
    }
    // Built-in window events: Any, or Window / WebviewWindow with the window's label.
    const auto window = EventFilter::window("main");
    EXPECT_TRUE(window.accepts(any));
    EXPECT_TRUE(window.accepts(t(Kind::Window)));
    EXPECT_TRUE(window.accepts(t(Kind::WebviewWindow)));
    // Here the window filter is narrower than `EventFilter::to`: an emit to `Window` main reaches
    // an `AnyLabel` main subscription, a built-in window event does not.
    EXPECT_FALSE(window.accepts(t(Kind::AnyLabel)));
    EXPECT_FALSE(window.accepts(t(Kind::Webview)));
    EXPECT_FALSE(window.accepts(t(Kind::Window, "other")));
    const auto webview = EventFilter::webview("side");
    EXPECT_TRUE(webview.accepts(t(Kind::Webview, "side")));
    // Wider than `EventFilter::to` in this respect: a `WebviewWindow` subscription hears the
    // built-in events of both its window and its web view, though not those of a plain emit to
    // either kind.
    EXPECT_TRUE(webview.accepts(t(Kind::WebviewWindow, "side")));
    EXPECT_FALSE(webview.accepts(t(Kind::Window, "side")));
}

TEST(EventScripts, DeliveryAndRegistrationTexts) {
    // The payload goes in as JSON text without quotes, so the page reads it as an object literal;
    // the caller must pass valid JSON. `fn &&` makes the script do nothing in a page that has not
    // defined the listener function.
    EXPECT_EQ(eventDeliveryScript("a/b", R"({"x":1})", {3, 4}),
              "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
              "fn && fn({event: 'a/b', payload: {\"x\":1}}, [3,4]) })()");
    EXPECT_EQ(eventDeliveryScript("e", "null", {}),
              "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
              "fn && fn({event: 'e', payload: null}, []) })()");
    // The arguments are name, subscription id, target and handler. Id 7 becomes the quoted
    // property key and 99 the `handlerId`, so swapping the two numbers would show below.
    const std::string listen = listenScript("a:b", 7, {Kind::Window, "main"}, 99);
    EXPECT_NE(listen.find("'__internal_unstable_listeners_object_id__'"), std::string::npos);
    EXPECT_NE(listen.find("'a:b'"), std::string::npos);
    // `configurable: true` matters for later: a property defined without it could not be deleted
    // from the listeners object again.
    EXPECT_NE(
        listen.find(
            R"(defineProperty(listeners, '7', { value: { target: {"kind":"Window","label":"main"}, handlerId: 99 }, configurable: true }))"),
        std::string::npos);
}

class EventCommandsTest : public ::testing::Test {
protected:
    // Runs one command through the plugin and returns its JSON result. An error comes back as
    // `{"error": ...}`, so tests can compare success and failure with the same expression.
    json run(std::string command, json payload, std::string webview = "main") {
        CommandCall call = environment.call(
            "event", std::move(command), std::move(payload),
            BridgeResponder(loop, [this](BridgeResponse r) { answers.push_back(std::move(r)); }),
            PageAddress{std::move(webview), 1, 1});
        // `answers` outlives a single run, so what the previous command left must go before this
        // one is handled.
        answers.clear();
        EXPECT_TRUE(environment.handle(plugin, call));
        EXPECT_EQ(answers.size(), 1u); // answered at once on the UI thread
        // `at` throws when there is no answer, which ends the test instead of reading past the end
        // of the vector.
        const BridgeResponse& answer = answers.at(0);
        return answer.kind == BridgeResponse::Kind::OkJson ? json::parse(answer.json)
                                                           : json{{"error", answer.error}};
    }
    // Returns the new id as a JSON number, or the error object when the listen is refused.
    json listen(const char* event, json target, std::uint32_t handler = 1) {
        return run("listen", {{"event", event}, {"target", target}, {"handler", handler}});
    }

    HeadlessEventLoop loop;
    test::TestPluginHost environment;
    // Built from the host's dependencies, so `environment` has to be declared above it.
    Plugin plugin = makeEventPlugin(environment.dependencies());
    std::vector<BridgeResponse> answers;
};

TEST_F(EventCommandsTest, ListenRecordsInThePageThenNativelyWithConsecutiveIds) {
    const json first = listen("a/b:c_d-1", {{"kind", "Any"}});
    const json second = listen("a/b:c_d-1", {{"kind", "Window"}, {"label", "main"}});
    ASSERT_TRUE(first.is_number()) << first;
    // The ids follow each other although the two targets differ: a target does not start a
    // numbering of its own.
    EXPECT_EQ(second, first.get<EventId>() + 1);
    EXPECT_EQ(environment.eventBus.subscriptions("main", "a/b:c_d-1"),
              (std::vector<EventId>{first.get<EventId>(), second.get<EventId>()}));
    ASSERT_EQ(environment.scripts.size(), 2u);
    // The listen script uses the id as a quoted property key, so finding it in quotes shows that
    // page and registry agree on the number.
    EXPECT_NE(environment.scripts[1].find("'" + std::to_string(second.get<EventId>()) + "'"),
              std::string::npos);
}

TEST_F(EventCommandsTest, BadNamesAndTargetsAreArgumentErrors) {
    // The error names the argument and the command before the decoder's own reason, so the whole
    // text is compared.
    EXPECT_EQ(listen("a b", {{"kind", "Any"}}),
              json({{"error", "invalid args `event` for command `listen`: Event name must include "
                              "only alphanumeric characters, `-`, `/`, `:` and `_`."}}));
    EXPECT_EQ(run("emit_to", {{"event", "e"}, {"target", {{"kind", "Window"}}}}),
              json({{"error", "invalid args `target` for command `emit_to`: missing field "
                              "`label`"}}));
    EXPECT_EQ(run("unlisten", {{"event", "e"}, {"eventId", -1}}),
              json({{"error", "invalid args `eventId` for command `unlisten`: invalid value: "
                              "integer `-1`, expected u32"}}));
    // Arguments are checked before anything is sent, so none of the three refused calls left a
    // script in the page.
    EXPECT_TRUE(environment.scripts.empty());
    // A listener in a web view that does not exist is not recorded.
    EXPECT_TRUE(
        run("listen", {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 1}}, "gone")
            .contains("error"));
    EXPECT_TRUE(environment.eventBus.subscriptions("gone", "e").empty());
}

// Three subscriptions of one page that differ only in target. An emit must give the page a single
// script listing the matching ids, not one script per subscription.
TEST_F(EventCommandsTest, EmitDeliversToEveryEntryWithTheMatchingIds) {
    const EventId any = listen("e", {{"kind", "Any"}});
    const EventId webview = listen("e", {{"kind", "Webview"}, {"label", "main"}});
    const EventId label = listen("e", {{"kind", "AnyLabel"}, {"label", "main"}});
    // Takes the arguments and an optional `cmd`, which defaults to `emit`. Clearing first drops
    // the listen scripts or the previous delivery, so the one script left belongs to this emit.
    auto delivered = [&](json payload) {
        environment.scripts.clear();
        EXPECT_EQ(run(payload.value("cmd", "emit"), payload["args"]), nullptr);
        EXPECT_EQ(environment.scripts.size(), 1u);
        return environment.scripts.empty() ? std::string() : environment.scripts[0];
    };
    // Dumps without spaces, as in `[3,4]`, which is the form the delivery script uses.
    auto ids = [](std::initializer_list<EventId> list) {
        return json(std::vector<EventId>(list)).dump();
    };
    // No payload is null; emit reaches every subscription.
    EXPECT_NE(delivered({{"args", {{"event", "e"}}}})
                  .find("payload: null}, " + ids({any, webview, label})),
              std::string::npos);
    // A `Window` target matches the `Any` and `AnyLabel` subscriptions but not the `Webview` one,
    // so the middle id is missing from the list.
    EXPECT_NE(delivered({{"cmd", "emit_to"},
                         {"args",
                          {{"event", "e"},
                           {"target", {{"kind", "Window"}, {"label", "main"}}},
                           {"payload", {1, "two"}}}}})
                  .find(R"(payload: [1,"two"]}, )" + ids({any, label})),
              std::string::npos);
    // An entry without a match still gets the script, with no ids.
    EXPECT_NE(
        delivered({{"cmd", "emit_to"}, {"args", {{"event", "e"}, {"target", {{"kind", "App"}}}}}})
            .find("}, " + ids({any})),
        std::string::npos);
    // With the `Any` subscription gone, nothing left matches an `App` target, which is what makes
    // the list empty further down.
    ASSERT_EQ(run("unlisten", {{"event", "e"}, {"eventId", any}}), nullptr);
    ASSERT_EQ(run("unlisten", {{"event", "e"}, {"eventId", 12345}}), nullptr); // unknown: no error
    EXPECT_NE(
        delivered({{"cmd", "emit_to"}, {"args", {{"event", "e"}, {"target", {{"kind", "App"}}}}}})
            .find("}, []"),
        std::string::npos);
    // A name nobody listens to reaches no page.
    environment.scripts.clear();
    EXPECT_EQ(run("emit", {{"event", "other"}}), nullptr);
    EXPECT_TRUE(environment.scripts.empty());
}

TEST(EventBus, OnlyWindowTargetedCloseSubscriptionsKeepTheWindowOpen) {
    struct Case {
        EventTarget target;
        const char* event;
        bool keepsOpen;
    };
    // The `Any` row shows that receiving the event is not enough: such a subscription passes the
    // window filter, yet the window still closes. Kind, label and event name all have to fit.
    const Case cases[] = {
        {{Kind::Window, "main"}, "shell://close-requested", true},
        {{Kind::WebviewWindow, "main"}, "shell://close-requested", true},
        {{Kind::Window, "other"}, "shell://close-requested", false},
        {{Kind::Any, ""}, "shell://close-requested", false},
        {{Kind::AnyLabel, "main"}, "shell://close-requested", false},
        {{Kind::Webview, "main"}, "shell://close-requested", false},
        {{Kind::Window, "main"}, "shell://destroyed", false},
    };
    for (const Case& c : cases) {
        // A new host for each row, so that no subscription of an earlier row can hold the window
        // open.
        test::TestPluginHost environment;
        EventBus& bus = environment.eventBus;
        const EventId id = bus.listen(environment.page, c.event, c.target, 1).value();
        EXPECT_EQ(bus.closeRequestTakenOver("main"), c.keepsOpen) << c.target.toJson();
        // The hold lasts only as long as the subscription: after this the window closes by itself
        // again.
        bus.unlisten(environment.page, c.event, id);
        EXPECT_FALSE(bus.closeRequestTakenOver("main"));
    }
}

TEST(EventBus, APayloadWithTextThatIsNotUtf8IsDeliveredWithReplacementCharacters) {
    test::TestPluginHost environment;
    ASSERT_TRUE(
        environment.eventBus.listen(environment.page, "shell://drag-drop", {Kind::Any, ""}, 1));
    // Drops the listen script, leaving the delivery as the only one to count.
    environment.scripts.clear();
    // A Linux file name need not be UTF-8.
    environment.eventBus.emit("shell://drag-drop", json{{"paths", {"/tmp/caf\xE9"}}},
                              EventFilter::all());
    ASSERT_EQ(environment.scripts.size(), 1u);
    // The lone byte E9 becomes EF BF BD, the UTF-8 form of U+FFFD. The library's default
    // serialisation throws on such a byte, so the event would be lost without replacement.
    EXPECT_NE(environment.scripts[0].find("/tmp/caf\xEF\xBF\xBD"), std::string::npos);
}

TEST(EventBus, AWebViewThatIsGoneLosesItsSubscriptions) {
    test::TestPluginHost environment;
    EventBus& bus = environment.eventBus;
    ASSERT_TRUE(bus.listen(environment.page, "e", {Kind::Any, ""}, 1));
    bus.dropWebview("main");
    // Clears the script that `listen` sent, so that anything found below could only come from the
    // emit.
    environment.scripts.clear();
    bus.emit("e", json(nullptr), EventFilter::all());
    EXPECT_TRUE(environment.scripts.empty());
    EXPECT_TRUE(bus.subscriptions("main", "e").empty());
}

// A document's subscriptions are bounded in count and in the bytes they keep; what one
// unlisten frees can be taken again, and the next document starts with none.
TEST(EventBus, ADocumentsSubscriptionsAreBoundedInCountAndBytes) {
    // The two bounds are reached separately: first many tiny subscriptions, then, in a new
    // document, a few very large ones.
    test::TestPluginHost environment;
    EventBus& bus = environment.eventBus;
    // A reference, so after `navigate()` it shows the new document's address, not the old one.
    const PageAddress& page = environment.page;
    std::vector<EventId> ids;
    // Each entry keeps one byte, the name "e" with an empty label, so the count is reached before
    // the byte bound.
    for (std::size_t i = 0; i < kMaxEventListeners; ++i) {
        ids.push_back(bus.listen(page, "e", {Kind::Any, ""}, 1).value());
    }
    const auto past = bus.listen(page, "e", {Kind::Any, ""}, 1);
    ASSERT_FALSE(past);
    // Both bounds share one message, so the text does not tell which of them was hit.
    EXPECT_EQ(past.error().description, "listen refused: the page already has " +
                                            std::to_string(kMaxEventListeners) + " listeners or " +
                                            std::to_string(kMaxEventListenerBytes) +
                                            " bytes of their event names and labels");
    // One slot is freed, so exactly one of the next two listens gets in.
    bus.unlisten(page, "e", ids.back());
    EXPECT_TRUE(bus.listen(page, "e", {Kind::Any, ""}, 1));
    EXPECT_FALSE(bus.listen(page, "e", {Kind::Any, ""}, 1));

    environment.navigate();
    const PageAddress& next = environment.page;
    // Bytes: a name and a label that fill the bound exactly, then one byte more.
    const std::string name(kMaxEventListenerBytes / 2, 'n');
    // Name and label together come to one byte under the bound. With a bound of 1000 that would be
    // 500 + 499 = 999, which leaves room for the single byte of "e" and none for "f".
    const std::string label(kMaxEventListenerBytes - name.size() - 1, 'l');
    const EventId filling = bus.listen(next, name, {Kind::AnyLabel, label}, 1).value();
    EXPECT_TRUE(bus.listen(next, "e", {Kind::Any, ""}, 1)) << "the last byte is free";
    EXPECT_FALSE(bus.listen(next, "f", {Kind::Any, ""}, 1));
    // Gives back the bytes of both name and label, so the refused "f" now fits.
    bus.unlisten(next, name, filling);
    EXPECT_TRUE(bus.listen(next, "f", {Kind::Any, ""}, 1));
}

TEST(EventBus, SubscriptionsBelongToTheDocumentThatMadeThem) {
    test::TestPluginHost environment;
    EventBus& bus = environment.eventBus;
    // A copy on purpose of the lifetime: `environment.page` changes with `navigate()`, and the old
    // address is needed afterwards.
    const PageAddress first = environment.page;
    ASSERT_TRUE(bus.listen(first, "shell://close-requested", {Kind::Window, "main"}, 1));
    ASSERT_TRUE(bus.listen(first, "e", {Kind::Any, ""}, 2));
    EXPECT_TRUE(bus.closeRequestTakenOver("main"));
    environment.navigate(); // another document commits in the web view
    environment.scripts.clear();
    // The new page is sent nothing of the old one's, and its window closes again.
    bus.emit("e", json(nullptr), EventFilter::all());
    EXPECT_TRUE(environment.scripts.empty());
    EXPECT_TRUE(bus.subscriptions("main", "e").empty());
    EXPECT_FALSE(bus.closeRequestTakenOver("main"));
    // A request of the old page that is handled late subscribes nothing.
    EXPECT_FALSE(bus.listen(first, "e", {Kind::Any, ""}, 3));
    EXPECT_TRUE(bus.subscriptions("main", "e").empty());
    // The new page's own subscriptions work.
    const EventId mine = bus.listen(environment.page, "e", {Kind::Any, ""}, 4).value();
    bus.emit("e", json(1), EventFilter::all());
    EXPECT_EQ(bus.subscriptions("main", "e"), std::vector<EventId>{mine});
    ASSERT_EQ(environment.scripts.size(), 2u); // its listen script, then the delivery
    // The brackets close around this one id, so no subscription of the old document is in the
    // delivery.
    EXPECT_NE(environment.scripts[1].find("[" + std::to_string(mine) + "]"), std::string::npos);
}

} // namespace
} // namespace dovrel
