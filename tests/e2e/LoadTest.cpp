// The bridge under load in the real engine: ten thousand calls in flight at once through each
// carrier, a page reloaded a hundred times while its calls are answered, and a soak of large
// answers and channel messages whose memory is measured before and after.
#include "tests/e2e/support/DesktopTest.h"
#include "tests/e2e/support/ProcessMemory.h"
#include "tests/support/EchoPlugin.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

// A policy under which the page cannot reach the custom scheme: its calls go by script messages.
const std::pair<std::string, std::string> kStrictPolicy = {"Content-Security-Policy",
                                                           "connect-src 'self'"};

class LoadTest : public DesktopTest {
protected:
    LoadTest() {
        server.route("/strict", [](const ServedRequest&) {
            return ServedResponse{.body = "<!doctype html><p>strict</p>",
                                  .headers = {kStrictPolicy}};
        });
    }
    void runWithEchoPlugin(const std::function<void(Application&)>& scenario,
                           bool frameCalls = true) {
        auto context =
            buildAppContextFor(server.host(), server.certificatePem(), test::echoPluginCommands());
        ASSERT_TRUE(context) << context.error().description;
        context->setFrameCalls(frameCalls);
        onDesktop(
            std::move(*context), {test::makeEchoPlugin},
            [&](Application& app, WebKitWebView*) { scenario(app); }, StartWhen::ViewMade);
    }
    // Spins until the shell holds nothing more for the page; false when something stays.
    static bool backlogEmpties(Application& app) {
        return spinUntil([&] { return app.backlog() == Application::Backlog{}; }, 5s);
    }
    static std::string describe(const Application::Backlog& backlog) {
        return "parked channel bytes " + std::to_string(backlog.parkedChannelBytes) +
               ", waiting scripts " + std::to_string(backlog.waitingScripts) + ", request bytes " +
               std::to_string(backlog.requestBytes);
    }

    // Ten thousand calls at once: JSON and bytes both ways, small and 1 MiB answers, errors,
    // and channels streaming in between. Each call checks that its answer is its own; a
    // callback answered twice would find nothing the second time and warn.
    // By frame calls, or without them by the custom scheme ("/desktop") or script messages
    // ("/strict", whose policy refuses the custom scheme).
    void tenThousandCallsOn(const std::string& path, bool frameCalls) {
        runWithEchoPlugin(
            [&](Application& app) {
                WebKitWebView* view = engineView(app);
                webkit_web_view_load_uri(view, address(path).c_str());
                ASSERT_TRUE(waitForPageAt(view, address(path)));
                const bool scriptMessages = !frameCalls && path == "/strict";
                auto result =
                    evaluate(view, withTestValues({{"scriptMessages", scriptMessages}}, R"(
                const SCRIPT_MESSAGES = testValues.scriptMessages;
                const invoke = __SHELL__.core.invoke;
                // A callback answered twice finds nothing the second time, and says so here.
                const warnings = [];
                const warn = console.warn;
                console.warn = (...args) => {
                  const text = args.join(' ');
                  if (text.includes("Couldn't find callback")) warnings.push(text); else warn(...args);
                };
                // Bytes come as an ArrayBuffer over the custom scheme, as an array of numbers in
                // answers to script messages.
                const Binary = SCRIPT_MESSAGES ? Array : ArrayBuffer;
                const wrong = [];
                let settled = 0;
                // Read by the test when the calls do not all settle in time.
                window.loadProgress = {settled: 0, channelMessages: 0, channelsDone: 0};
                const expectError = 'invalid args `path` for command `basename`: command basename ' +
                                    'missing required key path';
                const sameBytes = (value, length, at) => value instanceof Binary &&
                  new Uint8Array(value).length === length &&
                  new Uint8Array(value).every((b, k) => b === at(k));
                // Channels: each sees its messages in order, then its end.
                const streams = [];
                const stream = (binary) => new Promise((resolve) => {
                  let next = 0, ordered = true;
                  const channel = new __SHELL__.core.Channel((m) => {
                    const seq = binary ? new Uint8Array(m)[0] : m.seq;
                    if (seq !== (binary ? next & 255 : next)) ordered = false;
                    loadProgress.channelMessages++;
                    if (++next === 200) {
                      loadProgress.channelsDone++;
                      resolve({ordered, id: channel.id});
                    }
                  });
                  invoke('plugin:test|flood', {onEvent: channel, count: 200, size: 4096, binary})
                    .catch((e) => wrong.push(['flood', String(e)]));
                });
                const calls = [];
                for (let i = 0; i < 10000; i++) {
                  let call, check;
                  const kind = i % 10;
                  if (kind < 6) {
                    const s = 'é'.repeat(i % 97);
                    call = invoke('plugin:test|echo', {i, s});
                    check = (v) => v.i === i && v.s === s;
                  } else if (kind < 8) {
                    const bytes = new Uint8Array(16 + i % 64).fill(i & 255);
                    call = invoke('plugin:test|echo', bytes);
                    check = (v) => sameBytes(v, bytes.length, () => i & 255);
                  } else if (kind === 8) {
                    const size = i % 500 === 8 ? 1 << 20 : i % 1000;
                    call = invoke('plugin:test|bytes', {size});
                    check = (v) => sameBytes(v, size, (k) => k & 255);
                  } else if (i % 1000 === 9) {
                    streams.push(stream(i % 2000 === 9));
                    continue;
                  } else {
                    call = invoke('plugin:path|basename', {}).then(() => 'answered', (e) => e);
                    check = (v) => v === expectError;
                  }
                  calls.push(call.then((v) => { loadProgress.settled = ++settled; if (!check(v)) wrong.push(i); },
                                       (e) => { loadProgress.settled = ++settled; wrong.push([i, String(e)]); }));
                }
                const sent = calls.length;
                await Promise.all(calls);
                const channels = await Promise.all(streams);
                // A channel leaves the registry when its end arrives, just after its last message.
                for (let t = 0; t < 100 && __SHELL_INTERNALS__.callbacks.size > 0; t++)
                  await new Promise((r) => setTimeout(r, 20));
                return {sent, settled, wrong: wrong.slice(0, 10), warnings: warnings.slice(0, 3),
                        ordered: channels.every((c) => c.ordered), channels: channels.length,
                        left: __SHELL_INTERNALS__.callbacks.size};)"),
                             90s);
                // Calls that never settle would leave the test waiting; say how far they came.
                ASSERT_TRUE(result) << result.error().description << "; progress "
                                    << evaluate(view, "return {...window.loadProgress, registry: "
                                                      "__SHELL_INTERNALS__.callbacks.size};")
                                           .value_or("?")
                                    << "; " << describe(app.backlog());
                const json& r = *result;
                EXPECT_EQ(r["sent"], 9990);
                EXPECT_EQ(r["settled"], 9990);
                EXPECT_EQ(r["wrong"], json::array());
                EXPECT_EQ(r["warnings"], json::array());
                EXPECT_EQ(r["channels"], 10);
                EXPECT_EQ(r["ordered"], true);
                EXPECT_EQ(r["left"], 0);
                EXPECT_TRUE(backlogEmpties(app)) << describe(app.backlog());
            },
            frameCalls);
    }
};

TEST_F(LoadTest, TenThousandCallsInFlightThroughFrameCalls) {
    tenThousandCallsOn("/desktop", true);
}

TEST_F(LoadTest, TenThousandCallsInFlightThroughTheCustomScheme) {
    tenThousandCallsOn("/desktop", false);
}

TEST_F(LoadTest, TenThousandCallsInFlightThroughScriptMessages) {
    tenThousandCallsOn("/strict", false);
}

// The page starts its calls and a channel as it loads and reloads itself at once, a hundred
// times over, so the answers for each document are still on their way when the next one
// starts. Every second document refuses the custom scheme, so both carriers are cut off
// mid-call. An answer that reached a later document would carry another document's token.
// A success whose JSON the engine cannot parse reaches the page as the call's failure, with the
// parser's words, never as a success of no value (nor as the part before a NUL byte, which
// alone would parse); a JSON text it parses is the value.
TEST_F(LoadTest, AnAnswerThePageCannotParseRejectsWithTheParseError) {
    runWithEchoPlugin([&](Application& app) {
        WebKitWebView* view = engineView(app);
        webkit_web_view_load_uri(view, address("/desktop").c_str());
        ASSERT_TRUE(waitForPageAt(view, address("/desktop")));
        const json result = page(view, R"(
            const answer = (text) => __SHELL__.core.invoke('plugin:test|json_text', {text})
              .then((v) => ['ok', v], (e) => ['error', String(e)]);
            return [await answer('{"a": 1'), await answer('nul'), await answer('1\u00002'),
                    await answer('[1, "two"]')];)");
        for (int i : {0, 1, 2}) {
            EXPECT_EQ(result[i][0], "error") << result.dump();
            EXPECT_NE(result[i][1].get<std::string>().find("JSON Parse error"), std::string::npos)
                << result.dump();
        }
        EXPECT_EQ(result[3], json::parse(R"(["ok", [1, "two"]])"));
    });
}

TEST_F(LoadTest, ReloadingWhileCallsAreInFlightSendsNoAnswerToAnotherDocument) {
    int served = 0;
    server.route("/churn", [&served](const ServedRequest&) {
        ServedResponse response{.body = R"(<!doctype html><script>
            const CALLS = 50;
            const token = String(Math.random()).slice(2);
            const tally = (key) => {
              const n = Number(localStorage.getItem(key)) + 1;
              localStorage.setItem(key, n);
              return n;
            };
            const running = localStorage.getItem('running') === '1';
            const documents = running ? tally('documents') : 0;
            window.churn = {token, answered: 0, messages: 0, documents};
            const wrong = (what) => { tally('wrong'); localStorage.setItem('example', JSON.stringify(what)); };
            // A document left before all its answers came: what this test is about.
            addEventListener('pagehide', () => { if (churn.answered < CALLS) tally('cut'); });
            const invoke = __SHELL__.core.invoke;
            for (let i = 0; i < CALLS; i++) {
              // Some answers come late on purpose, so the document is left while they are due.
              const call = i % 10 === 9 ? invoke('plugin:test|bytes', {size: 65536}).then(
                                           (b) => new Uint8Array(b).length === 65536 ? {token, i} : {})
                         : i % 25 === 8 ? invoke('plugin:test|later', {ms: 2000, value: {token, i}})
                                        : invoke('plugin:test|echo', {token, i});
              call.then((v) => { churn.answered++; if (v.token !== token || v.i !== i) wrong(v); },
                        () => tally('failed'));
            }
            const channel = new __SHELL__.core.Channel((m) => {
              churn.messages++;
              if (!String(m).startsWith(token)) wrong(String(m).slice(0, 40));
            });
            invoke('plugin:test|stream', {onEvent: channel,
              messages: Array.from({length: 20}, (_, k) => token + ':' + k + 'x'.repeat(k * 500))});
            if (running && documents < 100) location.reload();
            </script><p>churn</p>)"};
        if (++served % 2 == 0) {
            response.headers.push_back(kStrictPolicy);
        }
        return response;
    });
    runWithEchoPlugin([&](Application& app) {
        WebKitWebView* view = engineView(app);
        const std::string churn = address("/churn");
        webkit_web_view_load_uri(view, churn.c_str());
        ASSERT_TRUE(waitForPageAt(view, churn));
        page(view, "localStorage.setItem('running', '1'); return null");
        webkit_web_view_reload(view);
        ASSERT_TRUE(waitUntilPage(view,
                                  "window.churn && churn.documents === 100 && "
                                  "churn.answered === 50 && churn.messages === 20",
                                  60s));
        const json result = page(view, R"(
            for (let t = 0; t < 100 && __SHELL_INTERNALS__.callbacks.size > 0; t++)
              await new Promise((r) => setTimeout(r, 20));
            return {wrong: Number(localStorage.getItem('wrong')),
                    example: localStorage.getItem('example'),
                    failed: Number(localStorage.getItem('failed')),
                    cut: Number(localStorage.getItem('cut')),
                    left: __SHELL_INTERNALS__.callbacks.size};)");
        EXPECT_EQ(result["wrong"], 0) << result["example"];
        EXPECT_EQ(result["failed"], 0);
        // Every document but the last was left while answers were due (the first, loaded
        // before the run, included).
        EXPECT_GT(result["cut"], 90) << "most documents should have been left mid-call";
        std::printf("documents left before all their answers came: %d of 100\n",
                    result["cut"].get<int>());
        EXPECT_EQ(result["left"], 0);
        EXPECT_TRUE(backlogEmpties(app)) << describe(app.backlog());
        EXPECT_EQ(app.resources().size(), 0u);
    });
}

// 1000 answers of 1 MiB and 1000 channel messages of 1 MiB, the sender paced by the page (20
// messages per call, the next call once they have arrived, so the parked-data bound drops
// nothing). The memory of this process (the shell's side) and of the web process is measured
// after a warm-up and again after the soak and a short idle; what the shell keeps must not grow.
TEST_F(LoadTest, ASoakOfLargeAnswersAndMessagesLeavesTheMemoryWhereItWas) {
    runWithEchoPlugin([&](Application& app) {
        WebKitWebView* view = engineView(app);
        ASSERT_TRUE(waitForPageAt(view, address("/desktop")));
        const std::string soak = R"(
            const ROUNDS = testValues.rounds;
            let answered = 0, received = 0, bad = 0;
            const t0 = performance.now();
            for (let i = 0; i < ROUNDS; i += 4) {
              const answers = await Promise.all(Array.from({length: Math.min(4, ROUNDS - i)},
                () => invoke('plugin:test|bytes', {size: 1 << 20})));
              for (const a of answers) { answered++; if (a.byteLength !== 1 << 20) bad++; }
            }
            const t1 = performance.now();
            for (let i = 0; i < ROUNDS; i += 20) {
              await new Promise((resolve, reject) => {
                let got = 0;
                const channel = new __SHELL__.core.Channel((m) => {
                  received++;
                  if (m.byteLength !== 1 << 20) bad++;
                  if (++got === 20) resolve();
                });
                invoke('plugin:test|flood', {onEvent: channel, count: 20, size: 1 << 20, binary: true})
                  .catch(reject);
              });
            }
            const seconds = [(t1 - t0) / 1000, (performance.now() - t1) / 1000];
            return {answered, received, bad, seconds};)";
        auto run = [&](int rounds) {
            json result = page(view, soak, {{"rounds", rounds}}, 300s);
            const json seconds = result.at("seconds");
            result.erase("seconds");
            EXPECT_EQ(result, (json{{"answered", rounds}, {"received", rounds}, {"bad", 0}}));
            std::printf("%d answers of 1 MiB in %.1f s, %d channel messages of 1 MiB in %.1f s\n",
                        rounds, seconds[0].get<double>(), rounds, seconds[1].get<double>());
        };
        const std::vector<int> webProcesses = descendantsOf(getpid(), kWebProcessCommand);
        ASSERT_EQ(webProcesses.size(), 1u);
        // The heap in use counts what is allocated and not freed; the resident figures also
        // count what the allocator keeps for later, which depends on its thresholds.
        struct Figures {
            MemoryFigures shell;
            MemoryFigures web;
            long heapKiB = 0;
        };
        auto measure = [&](const char* when) {
            spinFor(2s); // what the last round freed is handed back before the figures are read
            const struct mallinfo2 heap = mallinfo2();
            Figures figures;
            figures.heapKiB = long((heap.uordblks + heap.hblkhd) / 1024);
            auto shell = memoryOf(getpid());
            auto web = memoryOf(webProcesses.front());
            EXPECT_TRUE(shell && web);
            figures.shell = shell.value_or(MemoryFigures{});
            figures.web = web.value_or(MemoryFigures{});
            std::printf("memory %-14s shell: heap in use %7ld KiB, RSS %7ld KiB, PSS %7ld KiB | "
                        "web process: RSS %7ld KiB, PSS %7ld KiB\n",
                        when, figures.heapKiB, figures.shell.rssKiB, figures.shell.pssKiB,
                        figures.web.rssKiB, figures.web.pssKiB);
            return figures;
        };
        run(100); // the warm-up: caches, pools and the engine's tiers reach their working size
        const auto before = measure("after warm-up");
        run(1000);
        measure("after the soak");
        spinFor(3s); // an idle spell, the measurement's own subject
        const auto after = measure("after idling");
        EXPECT_TRUE(backlogEmpties(app)) << describe(app.backlog());
        // What the shell's process keeps after the soak, beyond what it held after the warm-up:
        // the soak moved two gigabytes through it.
        if (kRetainedMemoryIsMeasurable) {
            EXPECT_LT(after.heapKiB - before.heapKiB, 4 * 1024);
            EXPECT_LT(after.shell.rssKiB - before.shell.rssKiB, 16 * 1024);
        }
    });
}

// A page that does not fetch its channel's messages as fast as a command sends them: past the
// web view's bound of parked bytes the sender is refused, and every message the page was told of
// arrives, in order, followed by the channel's end (which would wait forever behind a missing
// index). The flood runs on the UI thread, so all its sends come before the page's first fetch.
TEST_F(LoadTest, AChannelPastItsBoundRefusesTheSenderAndDeliversEveryAnnouncedMessage) {
    runWithEchoPlugin([&](Application& app) {
        WebKitWebView* view = engineView(app);
        ASSERT_TRUE(waitForPageAt(view, address("/desktop")));
        const json result = page(view, R"(
            const before = __SHELL_INTERNALS__.callbacks.size;
            const seen = [];
            const channel = new __SHELL__.core.Channel((m) => seen.push(
              m instanceof ArrayBuffer && m.byteLength === 1 << 20 ? new Uint8Array(m)[0] : -1));
            const sender = await __SHELL__.core.invoke('plugin:test|flood',
                {onEvent: channel, count: 70, size: 1 << 20, binary: true})
              .then(() => 'sent', (e) => String(e));
            // The end message follows the last announced one and takes the channel's callback.
            for (let t = 0; t < 200 && __SHELL_INTERNALS__.callbacks.size > before; t++)
              await new Promise((r) => setTimeout(r, 50));
            return {sender, seen, ended: __SHELL_INTERNALS__.callbacks.size === before};)",
                                 nullptr, 60s);
        json expected = json::array();
        for (int n = 0; n < 64; ++n) {
            expected.push_back(n);
        }
        EXPECT_EQ(result.at("sender"), "channel message refused: the page has not fetched "
                                       "67108864 bytes of earlier channel messages");
        EXPECT_EQ(result.at("seen"), expected);
        EXPECT_EQ(result.at("ended"), true);
        EXPECT_TRUE(backlogEmpties(app)) << describe(app.backlog());
        EXPECT_EQ(std::ranges::count_if(harness.process.errorLines,
                                        [](const std::string& line) {
                                            return line.starts_with(
                                                "dovrel: channel message refused");
                                        }),
                  1);
    });
}

} // namespace
} // namespace dovrel::e2e
