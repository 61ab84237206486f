// A compromised web process, in the real engine: the hostile cases' own extension
// (tests/e2e/hostile) lets page code send the UI process any user message, with any name,
// parameters and claims. The shell must neither end nor believe what the web process says of a
// frame's origin.
#include "tests/e2e/support/DesktopTest.h"

#include <gtest/gtest.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

// Page code: `raw(name, kind, text)` sends one message and resolves with [replyName, replyText];
// `frameCall(origin, command, key)` sends the bytes of a frame call claiming `origin`, as the
// shell's extension would write them.
constexpr std::string_view kRaw = R"(
  const raw = (name, kind, text) => new Promise(r => __rawMessage(name, kind, text, (n, t) => r([n, t])));
  const field = (s) => s.length + ':' + s;
  const callBytes = (origin, command, key) =>
    field(origin) + field('ipc://localhost/' + encodeURIComponent(command)) +
    field(JSON.stringify([['Content-Type', 'application/json'], ['Shell-Callback', '1'],
                          ['Shell-Error', '2'], ['Shell-Invoke-Key', key]])) + '{}';
  const frameCall = (origin, command, key) => raw('dovrel.frame-call', 'bytes', callBytes(origin, command, key));
)";

class HostileRendererTest : public DesktopTest {};

TEST_F(HostileRendererTest, AMessageOfAnyNameOrParametersIsDroppedAndTheShellGoesOn) {
    onDesktop([&](Application& app, WebKitWebView* view) {
        const json r = page(view, std::string(kRaw) + R"(
            const key = testValues.key;
            const sent = [];
            for (const name of [null, '', 'dovrel.frame-call', 'dovrel.frame-message', 'someone.else'])
              for (const kind of ['none', 'string', 'number', 'bytes'])
                sent.push(raw(name, kind, 'x'));
            const answers = await Promise.all(sent);
            const answered = await frameCall(location.origin, 'plugin:app|name', key);
            return {answers: answers.filter(([name]) => name !== null), answered};)",
                            {{"key", app.invokeKey()}});
        // Only the call with bytes for its parameters got an answer of the shell's: the reason
        // those bytes are no call. The process went on to answer the real call.
        EXPECT_EQ(r["answers"],
                  json::array({{"dovrel.frame-answer.et", "frame message: no length before ':'"}}));
        EXPECT_EQ(r["answered"], json({"dovrel.frame-answer.oj", "\"Dovrel\""}));
    });
    const auto reported = [&](std::string_view text) {
        return std::ranges::any_of(harness.process.errorLines, [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(reported("refused what a frame sent"))
        << ::testing::PrintToString(harness.process.errorLines);
}

// What the access table grants the product's origins counts only while the UI process's own
// committed main-frame document is the product's: under another site's page, a frame call that
// claims the product's origin, or its www. form, is refused.
TEST_F(HostileRendererTest, AClaimedProductOriginCountsOnlyUnderTheProductsPage) {
    onDesktop(
        [&](Application& app, WebKitWebView* view) {
            const std::string product = "https://" + server.host();
            const std::string www = "https://www." + server.host();
            const auto claims = [&] {
                return page(view, std::string(kRaw) + R"(
                const {key, product, www} = testValues;
                const answer = async (origin, command) => (await frameCall(origin, command, key)).join(' ');
                return [await answer(product, 'plugin:app|name'), await answer(www, 'plugin:app|name'),
                        await answer(www, 'plugin:window|title')];)",
                            {{"key", app.invokeKey()}, {"product", product}, {"www", www}});
            };
            const auto refused = [](std::string_view command) {
                return "dovrel.frame-answer.ej \"Command " + std::string(command) +
                       " not allowed by ACL\"";
            };
            ASSERT_TRUE(loadHtml(view, "<p>elsewhere</p>", "https://elsewhere.example/desktop"));
            EXPECT_EQ(claims(), json({refused("plugin:app|name"), refused("plugin:app|name"),
                                      refused("plugin:window|title")}));
            ASSERT_TRUE(loadHtml(view, "<p>www</p>", www + "/desktop"));
            EXPECT_EQ(claims(),
                      json({refused("plugin:app|name"), "dovrel.frame-answer.oj \"Dovrel\"",
                            "dovrel.frame-answer.oj \"Dovrel\""}));
            ASSERT_TRUE(loadHtml(view, "<p>product</p>", product + "/desktop"));
            EXPECT_EQ(claims(), json({"dovrel.frame-answer.oj \"Dovrel\"",
                                      "dovrel.frame-answer.oj \"Dovrel\"",
                                      "dovrel.frame-answer.oj \"Dovrel\""}));
        },
        StartWhen::ViewMade);
}

} // namespace
} // namespace dovrel::e2e
