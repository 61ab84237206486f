// Script messages: decoding errors, headers, and the answer scripts.
#include "bridge/ScriptMessageCarrier.h"

#include "bridge/InputLimits.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// The sending page and the frame address below are passed next to the message text, not read from
// it. The decoder turns these three into a request or reports an error, and the tests check its
// fields, its faults and its headers before turning to the scripts that carry answers back to the
// page.
const PageAddress kSendingPage{"main", 1, 1};

const Url kFrame = Url::parse("https://dovrel.com/desktop").value();

TEST(ScriptMessage, DecodesAMessage) {
    // The members extra and customProtocolIpcBlocked have no matching check below; their presence
    // must not make the message fail.
    auto request = decodeScriptMessage(
        R"({"cmd":"plugin:app|name","callback":1,"error":2,"payload":{"a":1},
            "options":{"headers":{"X-One":"1"},"customProtocolIpcBlocked":true},
            "__SHELL_INVOKE_KEY__":"key","extra":0})",
        kFrame, kSendingPage);
    ASSERT_TRUE(request) << request.error().description;
    EXPECT_EQ(request->command, "plugin:app|name");
    EXPECT_EQ(request->callback, 1u);
    EXPECT_EQ(request->error, 2u);
    // The body is a variant, and std::get throws if it holds another alternative, so this also
    // checks that the payload arrived as JSON.
    EXPECT_EQ(std::get<nlohmann::json>(request->body), (nlohmann::json{{"a", 1}}));
    EXPECT_EQ(request->headers, (HttpHeaders{{"X-One", "1"}}));
    EXPECT_EQ(request->invokeKey, "key");
    EXPECT_EQ(request->origin, kFrame);
}

// The message has an options member and so does the payload, and both repeat a name. The path
// /options is counted from the payload, so it means the inner one; the repeated x outside the
// payload is not listed.
TEST(ScriptMessage, RepeatedMembersOfThePayloadAreListedRelativeToIt) {
    auto request = decodeScriptMessage(
        R"({"cmd":"c","callback":1,"error":2,"options":{"x":1,"x":2},
            "payload":{"options":{"title":"a","title":"b"}},"__SHELL_INVOKE_KEY__":"k"})",
        kFrame, kSendingPage);
    ASSERT_TRUE(request) << request.error().description;
    EXPECT_EQ(request->duplicates,
              (std::vector<dovrel::json::DuplicateMember>{{"/options", "title"}}));
}

TEST(ScriptMessage, ReportsTheFirstFault) {
    // A null payload counts as present, while leaving the member out is a fault. A repeated cmd is
    // refused, unlike a repeated name inside the payload, which is just recorded. The callback ids
    // are u32, so -1 and 4294967296, one past the largest value, fall outside the range.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"callback":1,"error":2,"payload":null,"__SHELL_INVOKE_KEY__":"k"})",
         "missing field `cmd`"},
        {R"({"cmd":"c","error":2,"payload":null,"__SHELL_INVOKE_KEY__":"k"})",
         "missing field `callback`"},
        {R"({"cmd":"c","callback":1,"error":2,"__SHELL_INVOKE_KEY__":"k"})",
         "missing field `payload`"},
        {R"({"cmd":"c","callback":1,"error":2,"payload":1})",
         "missing field `__SHELL_INVOKE_KEY__`"},
        {R"({"cmd":"c","cmd":"d","callback":1,"error":2,"payload":1,"__SHELL_INVOKE_KEY__":"k"})",
         "duplicate field `cmd`"},
        {R"({"cmd":5,"callback":1,"error":2,"payload":1,"__SHELL_INVOKE_KEY__":"k"})",
         "invalid type: integer `5`, expected a string"},
        {R"({"cmd":"c","callback":-1,"error":2,"payload":1,"__SHELL_INVOKE_KEY__":"k"})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"cmd":"c","callback":4294967296,"error":2,"payload":1,"__SHELL_INVOKE_KEY__":"k"})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"([1,2])", "invalid type: sequence, expected struct Message"},
    };
    for (const auto& [body, message] : cases) {
        auto request = decodeScriptMessage(body, kFrame, kSendingPage);
        ASSERT_FALSE(request) << body;
        EXPECT_EQ(request.error().description, message) << body;
    }
    // Text that is not JSON must come back as an error too; its wording is left open here.
    EXPECT_FALSE(decodeScriptMessage("{", kFrame, kSendingPage));
    // Fifty thousand open brackets must end in an ordinary error, not in a stack exhausted by
    // nesting.
    EXPECT_FALSE(decodeScriptMessage(std::string(50000, '['), kFrame, kSendingPage));
}

TEST(ScriptMessage, ConvertsAllHeadersOrNone) {
    // Puts the given JSON text in the place of the headers and returns what was decoded. It takes
    // the value directly, so a bad header is expected to empty the list without failing the
    // message.
    auto headersOf = [](const char* headers) {
        std::string body = R"({"cmd":"c","callback":1,"error":2,"payload":null,
                               "__SHELL_INVOKE_KEY__":"k","options":{"headers":)" +
                           std::string(headers) + "}}";
        return decodeScriptMessage(body, kFrame, kSendingPage).value().headers;
    };
    EXPECT_EQ(headersOf(R"({"A":"1","B-2":"x y"})"), (HttpHeaders{{"A", "1"}, {"B-2", "x y"}}));
    // A space is allowed in a value, as in "x y" above, but not in a name. One bad entry discards
    // the good one beside it.
    EXPECT_TRUE(headersOf(R"({"A":"1","bad name":"2"})").empty());
    // In the raw string \n is still two characters; JSON decoding turns it into a real line break,
    // which a header value may not contain.
    EXPECT_TRUE(headersOf(R"({"A":"1","B":"line\nbreak"})").empty());
    EXPECT_TRUE(headersOf(R"({"A":1})").empty());
    EXPECT_TRUE(headersOf("null").empty());
}

TEST(ScriptMessage, AnswerScriptsUseTheRightIdAndForm) {
    // In these calls 7 is the id for success and 8 the id for failure, so the number in the script
    // shows which way the answer went.
    EXPECT_EQ(callbackScript(BridgeResponse::ok("0.1.0"), 7, 8),
              R"(window.__SHELL_INTERNALS__.runCallback(7, "0.1.0"))");
    // Raw bytes are sent as an array of their numeric values.
    EXPECT_EQ(callbackScript(BridgeResponse::okRaw({1, 255}), 7, 8),
              "window.__SHELL_INTERNALS__.runCallback(7, [1,255])");
    EXPECT_EQ(callbackScript(BridgeResponse::fail("Command x not found"), 7, 8),
              R"(window.__SHELL_INTERNALS__.runCallback(8, "Command x not found"))");
    // The response was built as a success, but its text does not parse, so the page gets a failure
    // under id 8 instead of a broken script.
    EXPECT_EQ(
        callbackScript(BridgeResponse::okJsonText("{not json"), 7, 8),
        R"(window.__SHELL_INTERNALS__.runCallback(8, "the command's result is not valid JSON"))");
    EXPECT_EQ(consoleErrorScript("missing field `cmd`"), R"(console.error("missing field `cmd`"))");
    // What reaches the console is cut past kMaxShownText bytes, never inside a character.
    const std::string atBound(kMaxShownText, 'a');
    EXPECT_EQ(consoleErrorScript(atBound), "console.error(\"" + atBound + "\")");
    // One byte over the bound is cut, and the note gives the full length, not the length shown.
    EXPECT_EQ(consoleErrorScript(atBound + "b"), "console.error(\"" + atBound + "... (" +
                                                     std::to_string(kMaxShownText + 1) +
                                                     " bytes)\")");
    // The last character takes two bytes in UTF-8 and straddles the bound. Cutting at the bound
    // would keep half of it, so the cut moves back to kMaxShownText - 1 bytes.
    const std::string split = std::string(kMaxShownText - 1, 'a') + "\xC3\xA9";
    EXPECT_EQ(consoleErrorScript(split), "console.error(\"" + split.substr(0, kMaxShownText - 1) +
                                             "... (" + std::to_string(kMaxShownText + 1) +
                                             " bytes)\")");
}

TEST(ScriptMessage, WrapsLargeObjectsAndArraysInJsonParse) {
    // 10240 bytes stay bare; 10241 bytes starting with [ are parsed as data, escaped.
    std::string exact = "[\"" + std::string(10240 - 4, 'a') + "\"]";
    ASSERT_EQ(exact.size(), 10240u);
    EXPECT_EQ(scriptValue(exact), exact);
    // The opening part is 7 bytes once the C++ escapes are read, the letters are 10232 and the end
    // is 2, together 10241.
    std::string large = "[\"bb'\\\\" + std::string(10232, 'a') + "\"]";
    ASSERT_EQ(large.size(), 10241u);
    const std::string wrapped = scriptValue(large);
    // The quote gets a backslash, or it would end the script's string early. The two backslashes
    // become four, so that JSON.parse receives the original two.
    EXPECT_TRUE(wrapped.starts_with("JSON.parse('[\"bb\\'\\\\\\\\")) << wrapped.substr(0, 30);
    EXPECT_TRUE(wrapped.ends_with("\"]')"));
    // Large strings and numbers stay bare.
    std::string text = "\"" + std::string(20000, 'b') + "\"";
    EXPECT_EQ(scriptValue(text), text);
}

} // namespace
} // namespace dovrel
