// The frame-message codecs between the web process extension and the UI process: what they write
// reads back unchanged, and bytes that are not a message or call are refused, never read past
// their end.
#include "platform/FrameMessage.h"

#include "platform/FrameCall.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// Stands in for the launch's invoke key in the calls to decodeFrameCall. The header literals in
// the tests below spell the same 20 characters out again, so a change here has to be made in them
// too.
constexpr std::string_view kKey = "0123456789abcdefghij";

TEST(FrameMessageTest, WhatIsWrittenReadsBackWhateverTheBodyHolds) {
    using namespace std::string_literals;
    // The address limit is inclusive: 65536 bytes read back here, and one byte more is refused in
    // the next test.
    const std::string longest(kMaxFrameAddress, 'u');
    const std::string binary = "12:not a length\0with a NUL and \xff bytes"s;
    // At 70000 bytes this is longer than any address may be, which shows that the address limit
    // does not apply to the body.
    const std::string colons(70000, ':');
    const std::vector<FrameMessage> messages = {
        {"https://dovrel.com/desktop", R"({"cmd":"plugin:app|name"})"},
        {"about:srcdoc", ""},
        {"https://dovrel.com/a:b", binary},
        {longest, colons},
    };
    for (const FrameMessage& message : messages) {
        const std::string bytes = encodeFrameMessage(message.frameUrl, message.body);
        // The prefix keeps a failure readable, as the last message encodes to more than 135000
        // bytes.
        EXPECT_EQ(decodeFrameMessage(bytes), message) << bytes.substr(0, 40);
    }
    // A round trip would also pass if encoder and decoder changed together, so this pins the
    // layout itself: the URL's byte count in decimal, a colon, the URL, then the body with no
    // separator, because the count already says where it starts.
    EXPECT_EQ(encodeFrameMessage("about:blank", "x"), "11:about:blankx");
}

TEST(FrameMessageTest, BytesThatAreNotAMessageAreRefused) {
    const std::string noLength = "frame message: no length before ':'";
    const std::string notDecimal = "frame message: the length is not a decimal number";
    const std::string pastEnd = "frame message: the length runs past the end";
    // Each row breaks one rule of the length prefix or of the URL after it. The colon is looked
    // for only near the start: the ten digits of 4294967296 are still read as a length, while
    // eleven digits count as no length at all. 4294967296 is 2^32, so a length cut to 32 bits
    // would become 0 and give the "no frame URL" error instead of the expected one.
    const struct {
        std::string bytes;
        std::string error;
    } cases[] = {
        {"", noLength},
        {"https://dovrel.com/desktop{}", notDecimal},
        {"{}", noLength},
        {":https://x", noLength},
        {"12345678901:x", noLength}, // longer than any length a message can have
        {"012:https://a.b/", "frame message: the length has leading zeros"},
        {"+5:about:", notDecimal},
        {"-1:x", notDecimal},
        {"1x:ab", notDecimal},
        {"12:about:blank", pastEnd}, // "about:blank" is 11 bytes
        {"4294967296:x", pastEnd},
        {"0:{}", "frame message: no frame URL"},
        {encodeFrameMessage(std::string(kMaxFrameAddress + 1, 'u'), "{}"),
         "frame message: the frame URL is longer than 65536 bytes"},
    };
    for (const auto& c : cases) {
        auto decoded = decodeFrameMessage(c.bytes);
        // This has to be an ASSERT, because error() on the next line may be read only when
        // decoding failed. The first row that decodes therefore ends the test.
        ASSERT_FALSE(decoded) << c.bytes;
        EXPECT_EQ(decoded.error().description, c.error) << c.bytes;
    }
}

// The build id and the first function name carry a length, and the second function name is
// whatever remains. The refused strings each lack a piece: an empty build id, an end after the
// build id, nothing left for the last name, no bytes at all, 4 bytes where 8 are announced, an
// empty first name, and a first name without its length.
TEST(FrameMessageTest, ExtensionSettingsNeedABuildIdAndBothFunctionNames) {
    const WebExtensionSettings settings{"0123abcd", "__SHELL_IPC_POST__", "__SHELL_IPC_CALL__"};
    EXPECT_EQ(decodeWebExtensionSettings(encodeWebExtensionSettings(settings)), settings);
    for (const std::string bytes :
         {"0:18:__SHELL_IPC_POST__x", "8:0123abcd", "8:0123abcd18:__SHELL_IPC_POST__", "", "8:0123",
          "8:0123abcd0:x", "8:0123abcd__SHELL_IPC_POST__"}) {
        EXPECT_FALSE(decodeWebExtensionSettings(bytes)) << bytes;
    }
}

TEST(FrameMessageTest, CallsReadBackAsTheRequestTheyStandFor) {
    using namespace std::string_literals;
    // The arguments are the origin, the request URL, the headers as JSON text, and the body. The
    // page's own Origin header names another site on purpose, and the body holds a NUL and a byte
    // that is not UTF-8, so it cannot have passed through a text conversion.
    const std::string bytes = encodeFrameCall(
        "https://dovrel.com", "ipc://localhost/plugin%3Aapp%7Cname",
        R"([["Content-Type","application/json"],["Origin","https://other.example"],)"
        R"(["Shell-Invoke-Key","0123456789abcdefghij"],["X-Latin","café"]])",
        "\0{}\xff"s);
    auto call = decodeFrameCall(bytes, kKey);
    ASSERT_TRUE(call) << call.error().description;
    EXPECT_EQ(call->origin, "https://dovrel.com");
    EXPECT_EQ(call->body, "\0{}\xff"s);
    // A header's characters are its bytes: U+00E9 is the one byte 0xE9.
    EXPECT_EQ(call->headers, (HttpHeaders{{"Content-Type", "application/json"},
                                          {"Origin", "https://other.example"},
                                          {"Shell-Invoke-Key", std::string(kKey)},
                                          {"X-Latin", "caf\xe9"}}));
    // The request carries the Origin of the frame's document, never one the page wrote; an
    // opaque origin is "null". Its body is the call's bytes, lent while their owner lives.
    auto owner = std::make_shared<std::string>(bytes);
    // Decoded from the owner's string rather than from `bytes`, so that the body view points into
    // memory the request can keep alive.
    auto lent = decodeFrameCall(*owner, kKey).value();
    // A weak pointer does not keep the string alive, so it can tell when the last owner lets go.
    const std::weak_ptr<const void> watched = owner;
    // Moving the pointer makes the request the only owner. A copy left here would keep `watched`
    // from expiring after dropBody. Of the headers, the page's Origin is removed and the frame's
    // real one is appended last.
    SchemeRequest request = schemeRequestOf(lent, std::move(owner));
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "ipc://localhost/plugin%3Aapp%7Cname");
    EXPECT_EQ(request.headers, (HttpHeaders{{"Content-Type", "application/json"},
                                            {"Shell-Invoke-Key", std::string(kKey)},
                                            {"X-Latin", "caf\xe9"},
                                            {"Origin", "https://dovrel.com"}}));
    EXPECT_TRUE(request.body.empty()) << "a lent body is not copied";
    const auto body = request.bodyBytes();
    EXPECT_EQ(std::vector<std::uint8_t>(body.begin(), body.end()),
              (std::vector<std::uint8_t>{0, '{', '}', 0xff}));
    // Equal addresses prove that the request hands out the call's own bytes and not an equal copy.
    EXPECT_EQ(static_cast<const void*>(body.data()), static_cast<const void*>(lent.body.data()));
    // This frees the string that `lent.body` points into, so neither `lent.body` nor `body` may be
    // read from here on.
    request.dropBody();
    EXPECT_TRUE(watched.expired()) << "the lender is let go with the body";
    call->origin = "null"; // its body views `bytes`, which are still here
    // With no owner given, the caller has to keep the bytes alive as long as the request. The last
    // header is checked because the frame's origin is appended after the page's headers.
    EXPECT_EQ(schemeRequestOf(*call, nullptr).headers.back(),
              (std::pair<std::string, std::string>{"Origin", "null"}));
}

// Headers as the page's sender writes them are read in one pass, anything else by the JSON
// parser: both ways give the same pairs, and the same refusals.
TEST(FrameMessageTest, HeadersReadTheSameHoweverTheJsonIsWritten) {
    const std::string key = R"(["Shell-Invoke-Key","0123456789abcdefghij"])";
    const std::pair<std::string, std::string> keyPair{"Shell-Invoke-Key", std::string(kKey)};
    const struct {
        std::string text; // K stands for the key's pair
        HttpHeaders headers;
        std::string error;
    } cases[] = {
        {R"([K,["a","b"]])", {keyPair, {"a", "b"}}, ""},
        {R"([K])", {keyPair}, ""},
        {R"( [K, ["a" , "b"]] )", {keyPair, {"a", "b"}}, ""},
        {R"([K,["\u0041","b\"c\\d"]])", {keyPair, {"A", "b\"c\\d"}}, ""},
        {"[K,[\"a\",\"caf\u00e9\"]]", {keyPair, {"a", "caf\xe9"}}, ""},
        {"[K,[\"a\",\"b\x7f\"]]", {keyPair, {"a", "b\x7f"}}, ""},
        {"[K,[\"a\",\"b\tc\"]]", {}, "frame call: the headers are not a JSON array"},
        {R"([K,["a","b"],])", {}, "frame call: the headers are not a JSON array"},
        {R"([K,["a","b"]]])", {}, "frame call: the headers are not a JSON array"},
        {R"([K,["a","b"])", {}, "frame call: the headers are not a JSON array"},
        {R"([K,["a","b","c"]])", {}, "frame call: a header is not a [name, value] pair"},
        {R"([K,["a",1]])", {}, "frame call: a header is not text of byte-sized characters"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        text.replace(text.find('K'), 1, key);
        const auto call = decodeFrameCall(
            encodeFrameCall("https://dovrel.com", "ipc://localhost/x", text, "{}"), kKey);
        if (c.error.empty()) {
            ASSERT_TRUE(call) << text << ": " << call.error().description;
            EXPECT_EQ(call->headers, c.headers) << text;
        } else {
            ASSERT_FALSE(call) << text;
            EXPECT_EQ(call.error().description, c.error) << text;
        }
    }
}

TEST(FrameMessageTest, BytesThatAreNotACallAreRefusedBeforeTheyAreParsed) {
    const std::string keyed = R"(["Shell-Invoke-Key","0123456789abcdefghij"])";
    const auto call = [&](std::string_view requestUrl, std::string_view headers,
                          std::string_view origin = "https://dovrel.com") {
        return encodeFrameCall(origin, requestUrl, headers, "{}");
    };
    const auto keyedHeaders = [&](std::string_view more) {
        return "[" + keyed + (more.empty() ? "" : ",") + std::string(more) + "]";
    };
    const std::string longest(kMaxFrameCallUrl, 'x');
    const struct {
        std::string bytes;
        std::string error;
    } cases[] = {
        {"", "frame message: no length before ':'"},
        {"0:13:ipc://x/a2:[]", "frame call: no origin"},
        {"5:about", "frame message: no length before ':'"},
        {call("shell://localhost/x", keyedHeaders("")),
         "frame call: the request is not of the ipc scheme"},
        {call("https://dovrel.com/x", keyedHeaders("")),
         "frame call: the request is not of the ipc scheme"},
        {call("ipc://localhost/" + longest, keyedHeaders("")),
         "frame call: the request URL is longer than 8192 bytes"},
        {call("ipc://localhost/x", keyedHeaders(""), "https://" + longest),
         "frame call: the origin is longer than 8192 bytes"},
        // Without the key nothing of the headers is parsed, however malformed or well formed.
        {call("ipc://localhost/x", "[1e999]"),
         "frame call: the headers do not hold this launch's invoke key"},
        {call("ipc://localhost/x", R"([["Shell-Invoke-Key","0123456789abcdefghiJ"]])"),
         "frame call: the headers do not hold this launch's invoke key"},
        {call("ipc://localhost/x", "{" + keyed + "}"),
         "frame call: the headers are not a JSON array"},
        {call("ipc://localhost/x", keyedHeaders("1e999")),
         "frame call: the headers are not a JSON array"},
        {call("ipc://localhost/x", keyedHeaders(R"(["a"])")),
         "frame call: a header is not a [name, value] pair"},
        {call("ipc://localhost/x", keyedHeaders(R"(["a", 1])")),
         "frame call: a header is not text of byte-sized characters"},
        {call("ipc://localhost/x", keyedHeaders(R"(["a", "Ā"])")),
         "frame call: a header is not text of byte-sized characters"},
        {call("ipc://localhost/x", keyedHeaders(std::string(kMaxFrameCallHeaders, ' '))),
         "frame call: the headers' text is longer than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        auto decoded = decodeFrameCall(c.bytes, kKey);
        ASSERT_FALSE(decoded) << c.bytes.substr(0, 80);
        EXPECT_EQ(decoded.error().description, c.error) << c.bytes.substr(0, 80);
    }
    // The longest address and origin are still calls, and so are headers of the longest text
    // (its pairs padded with space, which JSON allows).
    EXPECT_TRUE(decodeFrameCall(
        call("ipc://" + longest.substr(6), keyedHeaders(""), "https://" + longest.substr(8)),
        kKey));
    const std::string keyedOnly = keyedHeaders("");
    const std::string longestHeaders = keyedOnly.substr(0, keyedOnly.size() - 1) +
                                       std::string(kMaxFrameCallHeaders - keyedOnly.size(), ' ') +
                                       "]";
    ASSERT_EQ(longestHeaders.size(), kMaxFrameCallHeaders);
    EXPECT_TRUE(decodeFrameCall(call("ipc://localhost/x", longestHeaders), kKey));
}

// What the page's sender reads from a custom-scheme answer, the extension reads from the frame
// answer's name: ok or error by Shell-Response, and how the body reads by the first media type.
TEST(FrameMessageTest, AnswersKeepWhatTheSenderReadsFromTheSchemesResponse) {
    const auto head = [](std::vector<std::pair<std::string, std::string>> headers) {
        return frameAnswerHeadOf(SchemeResponse{200, std::move(headers), {'4', '2'}});
    };
    using Kind = FrameAnswerKind;
    EXPECT_EQ(head({{"Content-Type", "application/json"}, {"Shell-Response", "ok"}}),
              (FrameAnswerHead{true, Kind::Json}));
    EXPECT_EQ(head({{"Content-Type", "application/octet-stream"}, {"Shell-Response", "ok"}}),
              (FrameAnswerHead{true, Kind::Bytes}));
    EXPECT_EQ(head({{"Content-Type", "application/json"}, {"Shell-Response", "error"}}),
              (FrameAnswerHead{false, Kind::Json}));
    EXPECT_EQ(head({{"Content-Type", "text/plain"}}), (FrameAnswerHead{false, Kind::Text}));
    EXPECT_EQ(head({{"Content-Type", "text/plain,application/json"}}),
              (FrameAnswerHead{false, Kind::Text}));
    EXPECT_EQ(head({}), (FrameAnswerHead{false, Kind::Bytes}));

    for (const FrameAnswerHead written :
         {FrameAnswerHead{true, Kind::Bytes}, FrameAnswerHead{false, Kind::Json},
          FrameAnswerHead{true, Kind::Text}}) {
        EXPECT_EQ(decodeFrameAnswerName(frameAnswerName(written)), written);
    }
    for (const std::string_view none :
         {kNoFrameAnswerName, kFrameCallName, std::string_view("dovrel.frame-answer.o"),
          std::string_view("dovrel.frame-answer.xj"), std::string_view("dovrel.frame-answer.oq"),
          std::string_view("dovrel.frame-answer.ojj"), std::string_view("oj")}) {
        EXPECT_FALSE(decodeFrameAnswerName(none)) << none;
    }
}

// A web process names its messages as it likes: only the extension's two names are taken, and
// a name quoted in the report is short and printable whatever it held.
TEST(FrameMessageTest, OnlyTheExtensionsMessageNamesAreTaken) {
    EXPECT_EQ(extensionMessageKind("dovrel.frame-message"), ExtensionMessageKind::Post);
    EXPECT_EQ(extensionMessageKind("dovrel.frame-call"), ExtensionMessageKind::Call);
    const std::string atBound(kMaxQuotedMessageName, 'n');
    const std::string pastBound = atBound + "\n";
    const struct {
        const char* name;
        std::string reason;
    } refused[] = {
        {nullptr, "a message from the web process without a name"},
        {"dovrel.frame-call ", "a message from the web process that is not the extension's: "
                               "\"dovrel.frame-call \""},
        {"a\x01\xff", "a message from the web process that is not the extension's: \"a??\""},
        {atBound.c_str(),
         "a message from the web process that is not the extension's: \"" + atBound + "\""},
        {pastBound.c_str(), "a message from the web process that is not the extension's: \"" +
                                atBound + "...\" (" + std::to_string(pastBound.size()) + " bytes)"},
    };
    for (const auto& c : refused) {
        const auto kind = extensionMessageKind(c.name);
        ASSERT_FALSE(kind) << (c.name != nullptr ? c.name : "null");
        EXPECT_EQ(kind.error().description, c.reason);
    }
}

// A call refused while it is read is answered with the reason, so the page's promise settles;
// one without this launch's key is not answered at all.
TEST(FrameMessageTest, ARefusedCallIsAnsweredWithItsReasonUnlessItLacksTheKey) {
    EXPECT_FALSE(frameCallRefusalAnswer(Error{std::string(kFrameCallWithoutKey)}));
    const auto tooLong =
        decodeFrameCall(encodeFrameCall("https://dovrel.com", "ipc://localhost/x",
                                        std::string(kMaxFrameCallHeaders + 1, ' '), ""),
                        kKey);
    ASSERT_FALSE(tooLong);
    const auto answer = frameCallRefusalAnswer(tooLong.error());
    ASSERT_TRUE(answer);
    EXPECT_EQ(frameAnswerHeadOf(*answer), (FrameAnswerHead{false, FrameAnswerKind::Text}));
    EXPECT_EQ(std::string(answer->body.begin(), answer->body.end()),
              "frame call: the headers' text is longer than " +
                  std::to_string(kMaxFrameCallHeaders) + " bytes");
}

// What a frame document has in flight takes one more only within both bounds, to the last one
// and the last byte, and what is given back can be taken again.
TEST(FrameMessageTest, WhatIsInFlightIsBoundedToTheLastCallAndTheLastByte) {
    InFlight calls;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(calls.take(1, 3, 100)) << i;
    }
    EXPECT_FALSE(calls.take(1, 3, 100)) << "past the count";
    calls.give(1);
    EXPECT_TRUE(calls.take(1, 3, 100));
    InFlight bytes;
    EXPECT_TRUE(bytes.take(60, 10, 100));
    EXPECT_FALSE(bytes.take(41, 10, 100)) << "one byte past";
    EXPECT_TRUE(bytes.take(40, 10, 100)) << "to the last byte";
    EXPECT_FALSE(bytes.take(0, 1, 100)) << "past the count with no bytes";
    bytes.give(60);
    EXPECT_FALSE(InFlight{}.take(101, 10, 100)) << "one message past the bytes alone";
    EXPECT_EQ(bytes.count, 1u);
    EXPECT_EQ(bytes.bytes, 40u);
}

} // namespace
} // namespace dovrel
