// Channels: the argument, direct and parked delivery, the end message, and the fetch command.
#include "bridge/Channel.h"

#include "bridge/CommandArguments.h"
#include "bridge/Plugin.h"
#include "bridge/PluginDependencies.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "tests/support/TestPluginHost.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

using nlohmann::json;

// The prefix must match exactly, case included, and the rest must be one decimal number that fits
// 32 bits. A single leading plus is accepted, so `+7` gives 7.
TEST(ChannelArgument, AcceptsOnlyThePrefixAndAnUnsigned32BitId) {
    EXPECT_EQ(parseChannelArgument("__CHANNEL__:42"), 42u);
    EXPECT_EQ(parseChannelArgument("__CHANNEL__:+7"), 7u);
    EXPECT_EQ(parseChannelArgument("__CHANNEL__:4294967295"), 4294967295u);
    // Each string breaks one rule: letters or nothing after the prefix, a minus sign, a trailing
    // space, 4294967296 (one past the largest id), a prefix without its underscores or in lower
    // case, and a second plus.
    for (const char* bad :
         {"__CHANNEL__:abc", "__CHANNEL__:", "__CHANNEL__:-1", "__CHANNEL__:1 ",
          "__CHANNEL__:4294967296", "CHANNEL:1", "__channel__:1", "__CHANNEL__:++1"}) {
        auto parsed = parseChannelArgument(bad);
        // Must stop the test here, because reading `error()` of a result that holds a value is
        // undefined.
        ASSERT_FALSE(parsed) << bad;
        EXPECT_EQ(parsed.error().description,
                  "invalid channel value `" + std::string(bad) +
                      "`, expected a string in the `__CHANNEL__:ID` format");
    }
}

// Builds channels the way a command does, by decoding a call's `onEvent` argument, and lets the
// tests read what was sent from `environment.scripts`. Answers to calls are collected in
// `answers`, in the order they are given.
class ChannelTest : public ::testing::Test {
protected:
    CommandCall call(Payload payload, HttpHeaders headers = {},
                     std::optional<PageAddress> page = std::nullopt) {
        // The responder captures `this` to fill `answers`, so a call must not be answered after
        // the fixture is gone. The headers are set on the finished call.
        CommandCall c = environment.call(
            "test", "stream", std::move(payload),
            BridgeResponder(loop, [this](BridgeResponse r) { answers.push_back(r); }), page);
        c.headers = std::move(headers);
        return c;
    }
    Channel channel(ChannelId id) {
        auto c = call(json{{"onEvent", "__CHANNEL__:" + std::to_string(id)}});
        // Binds the channel to `environment.queue`, so that is where its large messages are
        // parked. If the argument is refused, `value()` throws and the test fails.
        return channelArgument(c, "onEvent", environment, environment.queue).value();
    }

    // Declared first and so destroyed last, after the environment and the collected answers.
    HeadlessEventLoop loop;
    test::TestPluginHost environment;
    std::vector<BridgeResponse> answers;
};

// Two failures at different depths get the same wrapper: 5 is not a string at all, while
// `__CHANNEL__:abc` is a string that the channel parser turns down. The wrapper names the argument
// and the command, the inner text the value.
TEST_F(ChannelTest, ArgumentErrorsNameTheValue) {
    auto number =
        channelArgument(call(json{{"onEvent", 5}}), "onEvent", environment, environment.queue);
    ASSERT_FALSE(number);
    EXPECT_EQ(number.error().description, "invalid args `onEvent` for command `stream`: invalid "
                                          "type: integer `5`, expected a string");
    auto letters = channelArgument(call(json{{"onEvent", "__CHANNEL__:abc"}}), "onEvent",
                                   environment, environment.queue);
    ASSERT_FALSE(letters);
    // Like every decoding error of an argument, wrapped in the invalid-args text.
    EXPECT_EQ(letters.error().description,
              "invalid args `onEvent` for command `stream`: invalid channel value "
              "`__CHANNEL__:abc`, expected a string in the `__CHANNEL__:ID` format");
}

TEST_F(ChannelTest, SmallMessagesGoDirectLargeOnesAreParked) {
    {
        // The inner scope decides when the channel's handles are destroyed, which is what triggers
        // the last script. The sizes sit on both sides of two limits: bytes are parked from 1024
        // up, JSON text from 8192 up.
        Channel c = channel(9);
        EXPECT_TRUE(c.send(std::string("[1,2]")));
        EXPECT_TRUE(c.send(Bytes(1023, 7)));
        EXPECT_TRUE(c.send(Bytes(1024, 7)));
        // The two quotes count towards the size: 8189 + 2 = 8191, the largest text still sent
        // directly.
        EXPECT_TRUE(c.send("\"" + std::string(8189, 'a') + "\"")); // 8191 bytes
        EXPECT_TRUE(c.send("\"" + std::string(8190, 'a') + "\"")); // 8192 bytes
        // A copy shares the channel's counter, so its message takes index 5 rather than starting
        // again at 0. It also shares the channel's end: two handles go, yet only one end message
        // is sent.
        Channel copy = c;
        EXPECT_TRUE(copy.send(std::string("null")));
    } // the last handle goes: the end message follows
    const auto& s = environment.scripts;
    ASSERT_EQ(s.size(), 7u);
    // JSON text is placed in the script as it is, without quoting, so the page receives an array
    // and not a string.
    EXPECT_EQ(s[0], "window.__SHELL_INTERNALS__.runCallback(9, { message: [1,2], index: 0 })");
    // Only the two ends are compared, since 1023 numbers stand between them. Bytes reach the
    // callback as an ArrayBuffer, through `.buffer`.
    EXPECT_TRUE(s[1].starts_with(
        "window.__SHELL_INTERNALS__.runCallback(9, { message: new Uint8Array([7,7,"));
    EXPECT_TRUE(s[1].ends_with("]).buffer, index: 1 })"));
    // A parked message sends a script that fetches the data and then runs the callback. Data ids
    // and indexes are counted apart: this is the first message parked (data id 0) but the third
    // one sent (index 2).
    EXPECT_EQ(s[2], "window.__SHELL_INTERNALS__.invoke('plugin:__SHELL_CHANNEL__|fetch', null, "
                    "{ headers: { 'Shell-Channel-Id': '0' } }).then((response) => "
                    "window.__SHELL_INTERNALS__.runCallback(9, { message: response, index: 2 }))"
                    ".catch(console.error)");
    EXPECT_NE(s[3].find("index: 3 })"), std::string::npos);
    EXPECT_EQ(s[3].find("fetch"), std::string::npos);
    // The second parked message: data id 1, index 4.
    EXPECT_NE(s[4].find("'Shell-Channel-Id': '1'"), std::string::npos);
    EXPECT_NE(s[4].find("index: 4 })"), std::string::npos);
    EXPECT_EQ(s[5], "window.__SHELL_INTERNALS__.runCallback(9, { message: null, index: 5 })");
    // The end message takes an index as well. It is 6, the number of messages sent before it.
    EXPECT_EQ(s[6], "window.__SHELL_INTERNALS__.runCallback(9, { end: true, index: 6 })");
}

TEST_F(ChannelTest, MessagesForAnotherPageAreDroppedAndNothingIsParkedForIt) {
    const PageAddress first = environment.page;
    // The plus turns each lambda into a plain function pointer; without it the two would have
    // different types and could not share one list.
    for (auto change : {+[](PageAddress& p) { ++p.document; }, // another document committed
                        +[](PageAddress& p) {
                            ++p.instance;
                        }}) { // the web view was made again
        // Each round starts again from the first page, since the previous round left the
        // environment on a changed one.
        environment.page = first;
        environment.openDocument();
        // The channel must exist before the page changes: it keeps the address it was made for,
        // and that is the address the sends below no longer match.
        Channel c = channel(3);
        change(environment.page);
        environment.openDocument();
        // A send to a page that has gone reports success, so the sender cannot tell from the
        // result that its message was dropped.
        EXPECT_TRUE(c.send(std::string("1")));
        EXPECT_TRUE(c.send(std::string(9000, ' '))); // would be parked
        EXPECT_TRUE(c.send(Bytes(2000, 1)));
        EXPECT_TRUE(environment.scripts.empty());
        // Nothing waits in the queue for the old page, whose data ids start at 0.
        EXPECT_FALSE(environment.queue.take(first, 0));
        // Id 0 is what the new page's first parked message would have been given, so finding
        // nothing there shows the data was not parked under the new address either.
        EXPECT_FALSE(environment.queue.take(environment.page, 0));
    }
}

// Parks `message` as a channel of its own would, and returns its data id (nothing for a page
// that is not its web view's document).
std::optional<std::uint32_t> parkData(ChannelQueue& queue, const PageAddress& page,
                                      ChannelMessage message) {
    // A fresh counter for each call, so the message's index is always 0 and is ignored. Data ids
    // come from the queue and go on from call to call.
    std::atomic<std::uint64_t> next{0};
    // Two layers: `value()` throws if the queue refuses the message for its size, while an
    // accepted call may still hold nothing when the page is not current.
    const std::optional<ParkedMessage> parked = queue.park(page, std::move(message), next).value();
    return parked ? std::optional(parked->data) : std::nullopt;
}

TEST_F(ChannelTest, FetchAnswersEachParkedMessageOnceAndOnlyToItsWebView) {
    const Plugin fetch = makeChannelPlugin(environment.dependencies());
    const PageAddress main = environment.page;
    const PageAddress other{"other", 2, 1};
    // Must come before anything is parked for `other`; otherwise `parkData` returns nothing and
    // the `value()` calls below throw.
    environment.queue.openDocument(other);
    const std::uint32_t bytesId = parkData(environment.queue, main, Bytes{1, 2, 3}).value();
    const std::uint32_t jsonId =
        parkData(environment.queue, main, std::string("{\"a\":1}")).value();
    const std::uint32_t otherId = parkData(environment.queue, other, std::string("2")).value();
    // Clears the earlier answers so that `answers.at(0)` belongs to this request; `at` throws if
    // the command gave no answer before returning. `call` names the command `stream`, so it is
    // replaced with `fetch`.
    auto fetchWith = [&](HttpHeaders headers, PageAddress page) {
        answers.clear();
        auto c = call(nullptr, std::move(headers), page);
        c.command = "fetch";
        EXPECT_TRUE(environment.handle(fetch, c));
        return answers.at(0);
    };
    // Bytes come back as a raw answer and text as a JSON answer, so the page gets the same kind of
    // value a direct message would have given it.
    auto raw = fetchWith({{"Shell-Channel-Id", std::to_string(bytesId)}}, main);
    EXPECT_EQ(raw.kind, BridgeResponse::Kind::OkRaw);
    EXPECT_EQ(raw.bytes, (Bytes{1, 2, 3}));
    // The header's name is matched without regard to case, and the id may carry a leading plus, as
    // in the channel argument.
    auto text = fetchWith({{"shell-channel-id", "+" + std::to_string(jsonId)}}, main);
    EXPECT_EQ(text.kind, BridgeResponse::Kind::OkJson);
    EXPECT_EQ(text.json, "{\"a\":1}");
    // The first fetch removed the data, so the same id finds nothing the second time.
    EXPECT_EQ(fetchWith({{"Shell-Channel-Id", std::to_string(bytesId)}}, main).error,
              "data not found");
    EXPECT_EQ(fetchWith({{"Shell-Channel-Id", std::to_string(otherId)}}, main).error,
              "data not found");
    // An absent header and one that is not a number get the same error text.
    EXPECT_EQ(fetchWith({}, main).error, "missing channel id header");
    EXPECT_EQ(fetchWith({{"Shell-Channel-Id", "x"}}, main).error, "missing channel id header");
    // Data parked for one document is not given to the next one of the same web view.
    const std::uint32_t parked = parkData(environment.queue, other, std::string("3")).value();
    // Still there although the main web view asked for this id above: a fetch from the wrong web
    // view does not use the message up.
    EXPECT_EQ(fetchWith({{"Shell-Channel-Id", std::to_string(otherId)}}, other).json, "2");
    const PageAddress next{"other", 2, 2};
    environment.queue.openDocument(next);
    EXPECT_EQ(fetchWith({{"Shell-Channel-Id", std::to_string(parked)}}, next).error,
              "data not found");
}

TEST(ChannelQueue, SkipsDataIdsStillInUseAndForgetsDestroyedWebViews) {
    ChannelQueue queue;
    const PageAddress main{"main", 1, 1};
    queue.openDocument(main);
    EXPECT_EQ(parkData(queue, main, std::string("a")), 0u);
    EXPECT_EQ(parkData(queue, main, std::string("b")), 1u);
    EXPECT_TRUE(queue.take(main, 0));
    // Id 0 was freed by the `take` above, but counting goes on to 2 instead of going back to it.
    // Id 1 is still held by "b".
    EXPECT_EQ(parkData(queue, main, std::string("c")), 2u);
    queue.dropWebview("main");
    // "b" was never fetched; dropping the web view discarded it.
    EXPECT_FALSE(queue.take(main, 1));
    // A web view that has gone gets nothing parked: nobody could fetch it.
    EXPECT_EQ(parkData(queue, main, std::string("d")), std::nullopt);
    // The same label with a new instance number counts as a new web view, so its data ids start
    // again at 0.
    const PageAddress again{"main", 2, 1};
    queue.openDocument(again);
    EXPECT_EQ(parkData(queue, again, std::string("e")), 0u);
}

TEST(ChannelQueue, PastTheLimitANewMessageIsRefusedWithoutAnIndexAndNothingParkedIsDropped) {
    std::vector<std::string> reports;
    // A limit of 10 bytes for each web view, and a function that receives the report lines. The
    // line arrives as a view, so it is copied into a string to outlive the call.
    ChannelQueue queue(10, [&](std::string_view line) { reports.emplace_back(line); });
    const PageAddress main{"main", 1, 1};
    const PageAddress side{"side", 2, 1};
    queue.openDocument(main);
    queue.openDocument(side);
    std::atomic<std::uint64_t> next{0};
    const auto a = queue.park(main, std::string(4, 'a'), next).value().value();
    const auto b = queue.park(main, Bytes(4, 7), next).value().value();
    EXPECT_EQ(a.index, 0u);
    EXPECT_EQ(b.index, 1u);
    // With 8 of the 10 bytes in use, 3 more would make 11. The 11 bytes of the second message
    // would not fit even in an empty queue.
    for (ChannelMessage refused :
         {ChannelMessage(std::string(3, 'c')), ChannelMessage(Bytes(11))}) {
        auto parked = queue.park(main, refused, next);
        ASSERT_FALSE(parked);
        EXPECT_EQ(parked.error().description,
                  "channel message refused: the page has not fetched 10 bytes of earlier channel "
                  "messages");
    }
    EXPECT_EQ(next, 2u); // the page waits for no index that will not come
    // Only the 4 + 4 bytes accepted earlier are counted; a refused message adds nothing.
    EXPECT_EQ(queue.parkedBytes(), 8u);
    // Reported once: the second refusal, within the second, is counted in the next line.
    EXPECT_EQ(reports,
              std::vector<std::string>{"dovrel: channel message refused: the page has "
                                       "not fetched 10 bytes of earlier channel messages"});
    // Other web views have their own allowance, up to the limit exactly.
    EXPECT_TRUE(queue.park(side, std::string(10, 'x'), next).value());
    // Once the page fetches, the channel moves again, and every message it was told of is there.
    EXPECT_EQ(queue.take(main, a.data), ChannelMessage(std::string(4, 'a')));
    // Taking `a` brought main from 8 bytes down to 4, so 3 more fit.
    const auto c = queue.park(main, std::string(3, 'c'), next).value().value();
    // Index 2 went to the message parked for the side web view, because this test passes one
    // counter to every `park` call.
    EXPECT_EQ(c.index, 3u);
    EXPECT_EQ(queue.take(main, b.data), ChannelMessage(Bytes(4, 7)));
    EXPECT_EQ(queue.take(main, c.data), ChannelMessage(std::string(3, 'c')));
}

TEST_F(ChannelTest, ASendPastTheLimitFailsAndEveryMessageAnnouncedBeforeItArrivesInOrder) {
    // Room for exactly three of the big messages below.
    ChannelQueue small(3 * 9000);
    small.openDocument(environment.page);
    // Made directly, because the fixture's `channel` would bind it to `environment.queue` and its
    // larger limit would apply.
    Channel c(4, environment.page, environment, small);
    const std::string big = "\"" + std::string(8998, 'm') + "\""; // 9000 bytes: parked
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(c.send(big));
    }
    ASSERT_TRUE(c.send(std::string("1"))); // direct: not held by the limit
    auto refused = c.send(big);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description, channelLimitError(3 * 9000));
    ASSERT_EQ(environment.scripts.size(), 4u);
    // Indexes 0 to 3 were announced, each fetch names data that is parked, and no index was
    // spent on the refused message: the next one sent takes index 4.
    for (std::uint32_t n = 0; n < 3; ++n) {
        const std::string& script = environment.scripts[n];
        EXPECT_NE(script.find("'Shell-Channel-Id': '" + std::to_string(n) + "'"),
                  std::string::npos);
        EXPECT_NE(script.find("index: " + std::to_string(n) + " })"), std::string::npos);
        // Each `take` frees 9000 bytes as well as checking the content, which is what lets the big
        // message after the loop be accepted.
        EXPECT_EQ(small.take(environment.page, n), ChannelMessage(big));
    }
    EXPECT_NE(environment.scripts[3].find("index: 3 })"), std::string::npos);
    ASSERT_TRUE(c.send(big));
    EXPECT_NE(environment.scripts[4].find("index: 4 })"), std::string::npos);
}

} // namespace
} // namespace dovrel
