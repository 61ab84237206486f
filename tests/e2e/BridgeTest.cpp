// The bridge in the real engine: a page's raw fetch to ipc://localhost/... and its script
// messages reach the dispatcher and are answered or refused as the bridge defines.
#include "platform/FrameCall.h"
#include "tests/e2e/support/DesktopTest.h"
#include "tests/e2e/support/ProcessMemory.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

// Page code: `send(command, key, body, type)` posts one raw bridge request.
const std::string kSend = R"(
  const send = (cmd, key, body = '{}', type = 'application/json') =>
    fetch('ipc://localhost/' + encodeURIComponent(cmd), {
      method: 'POST', body,
      headers: {'Content-Type': type, 'Shell-Invoke-Key': key,
                'Shell-Callback': '1', 'Shell-Error': '2'}
    }).then(async r => ({status: r.status, response: r.headers.get('Shell-Response'),
                         body: await r.text()}));
  const orTimeout = (p) => Promise.race([p, new Promise(r => setTimeout(() => r('no answer'), 1500))]);
)";

// Resident memory of this process (the shell's UI process), in MiB.
double residentMiB() {
    return double(memoryOf(getpid()).value_or(MemoryFigures{}).rssKiB) / 1024.0;
}

class BridgeTest : public DesktopTest {
protected:
    // The frame tests' sites: the product's desktop page and a frame page of the product's, and
    // another site (`foreign`) with the same frame page and a keeper page. Each frame page runs
    // `frameScript`. The keeper, on a message, makes a frame of its own, keeps that frame's
    // function `kept` (the global named `function`), sends the frame to the product's frame page,
    // and then runs `keeperUse` (with `e`, the message, and `kept` in scope).
    void serveFrameSites(TestServer& foreign, const std::string& frameScript,
                         const std::string& keeperUse, const std::string& function) {
        const ServedResponse frame{.body = "<!doctype html>" + frameScript};
        server.route("/frame", [frame](const ServedRequest&) { return frame; });
        foreign.route("/frame", [frame](const ServedRequest&) { return frame; });
        const ServedResponse keeper{.body = R"(<!doctype html><script>
            addEventListener('message', async (e) => {
              const inner = document.createElement('iframe');
              document.body.appendChild(inner);
              const kept = inner.contentWindow.)" +
                                            function + R"(;
              inner.src = 'https://)" + server.host() +
                                            R"(/frame';
              await new Promise(r => inner.onload = r);
              )" + keeperUse + R"(
            });
            </script>)"};
        foreign.route("/keeper", [keeper](const ServedRequest&) { return keeper; });
    }
    // Page code that makes `frames`: the product's frame, another site's, a sandboxed srcdoc
    // frame running the frame script, an empty frame, and another site's keeper. It reads the
    // values that frameValues() gives.
    static constexpr std::string_view kMakeFrames = R"(
            const load = (frame) => new Promise(r => { frame.onload = r; document.body.appendChild(frame); });
            const make = async (setUp) => { const f = document.createElement('iframe'); setUp(f); await load(f); return f; };
            const frames = {
              same: await make(f => f.src = `https://${testValues.host}/frame`),
              cross: await make(f => f.src = `https://${testValues.foreign}/frame`),
              sandboxed: await make(f => { f.sandbox = 'allow-scripts'; f.srcdoc = testValues.frameScript; }),
              blank: await make(() => {}),
              kept: await make(f => f.src = `https://${testValues.foreign}/keeper`),
            };
    )";
    // After a flood: the shell's resident memory back within 64 MiB of `before` (once the heap
    // has been trimmed, a moment after a burst of refusals), and the product's next call
    // answered within a second.
    void expectTheShellAsItWas(WebKitWebView* view, double before,
                               std::source_location where = std::source_location::current()) {
        SCOPED_TRACE(testing::Message() << "flood at line " << where.line());
        spinFor(1500ms); // the trim follows the last refusal by 250 ms; no event says it ran
        const double after = residentMiB();
        if (kRetainedMemoryIsMeasurable) {
            EXPECT_LT(after - before, 64.0) << "before " << before << " MiB, after " << after;
        }
        const nlohmann::json next = page(view, R"(
            const started = performance.now();
            const name = await Promise.race([invoke('plugin:app|name'),
                                             new Promise(r => setTimeout(() => r('no answer'), 1000))]);
            return [name, performance.now() - started < 1000];)",
                                         where);
        EXPECT_EQ(next, nlohmann::json({"Dovrel", true}));
        std::fprintf(stderr, "resident before %.1f MiB, after %.1f MiB\n", before, after);
    }
    // What kMakeFrames reads, with the invoke key as `key`.
    nlohmann::json frameValues(const TestServer& foreign, const std::string& frameScript,
                               const std::string& key) const {
        return {{"host", server.host()},
                {"foreign", foreign.host()},
                {"frameScript", frameScript},
                {"key", key}};
    }
};

TEST_F(BridgeTest, RawFetchesAreAnsweredRefusedOrDropped) {
    onDesktop(
        [&](Application& app, WebKitWebView* view) {
            ASSERT_TRUE(loadHtml(view, "<p>page</p>", "https://" + server.host() + "/desktop"));
            const json r = page(view, kSend + R"(
            const key = testValues.key;
            return {
              ok: await send('plugin:app|version', key),
              acl: await send('plugin:window|close', key),
              tray: await send('plugin:tray|new', key),
              badJson: await send('plugin:app|version', key, '{'),
              charset: await send('plugin:app|version', key, '{}', 'application/json; charset=utf-8'),
              wrongKey: await orTimeout(send('plugin:app|version', 'x'.repeat(20)).catch((e) => e.name)),
            };)",
                                {{"key", app.invokeKey()}});
            EXPECT_EQ(r["ok"], (json{{"status", 200}, {"response", "ok"}, {"body", "\"0.1.0\""}}));
            EXPECT_EQ(r["acl"]["response"], "error");
            EXPECT_EQ(r["acl"]["body"], "\"Command plugin:window|close not allowed by ACL\"");
            EXPECT_EQ(r["tray"]["body"], "\"plugin tray not found\"");
            EXPECT_EQ(r["badJson"]["status"], 500);
            EXPECT_NE(r["badJson"]["body"].get<std::string>().find("column"), std::string::npos);
            EXPECT_EQ(r["charset"]["body"],
                      "content type application/json; charset=utf-8 is not implemented");
            // No answer from the bridge, and the request ends as a failed load.
            EXPECT_EQ(r["wrongKey"], "TypeError");
        },
        StartWhen::ViewMade);
    // The wrong key was reported once on standard error.
    EXPECT_EQ(std::ranges::count_if(harness.process.errorLines,
                                    [](const std::string& l) {
                                        return l.find("wrong invoke key") != std::string::npos;
                                    }),
              1);
}

TEST_F(BridgeTest, LookAlikeOriginsGetNoGrant) {
    onDesktop(
        [&](Application& app, WebKitWebView* view) {
            const std::string key = app.invokeKey();
            for (const std::string& base : {"https://www." + server.host() + ".evil.com/desktop",
                                            "http://" + server.host() + "/desktop",
                                            "https://evil.com/" + server.host() + "/desktop"}) {
                SCOPED_TRACE(base);
                ASSERT_TRUE(loadHtml(view, "<p>page</p>", base));
                const json result =
                    page(view, kSend + "return await send('plugin:app|version', testValues.key);",
                         {{"key", key}});
                // Refused by the access check, or (when the engine sends "Origin: null" for the
                // page) by the decoder; never answered.
                const json& body = result["body"];
                EXPECT_TRUE(body == "\"Command plugin:app|version not allowed by ACL\"" ||
                            body == "Origin header is not a valid URL")
                    << base << ": " << body;
            }
        },
        StartWhen::ViewMade);
}

TEST_F(BridgeTest, ScriptMessagesAreAnsweredByEvaluatedScripts) {
    onDesktop(
        [&](Application& app, WebKitWebView* view) {
            ASSERT_TRUE(loadHtml(view, "<p>page</p>", "https://" + server.host() + "/desktop"));
            const std::string key = app.invokeKey();
            // Raw messages, answered through callbacks the page registered itself.
            const json result = page(view, R"(
            const results = [];
            const id = (tag) => __SHELL_INTERNALS__.transformCallback(v => results.push([tag, v]), true);
            const post = (m) => __SHELL_IPC_POST__(JSON.stringify(m));
            const key = testValues.key;
            post({cmd: 'plugin:app|name', callback: id('ok'), error: id('error'), payload: {},
                  __SHELL_INVOKE_KEY__: key});
            post({cmd: 'plugin:window|close', callback: id('ok'), error: id('refused'), payload: {},
                  __SHELL_INVOKE_KEY__: key});
            post({cmd: 'plugin:app|name', callback: id('wrong key'), error: id('wrong key'),
                  payload: {}, __SHELL_INVOKE_KEY__: 'x'.repeat(20)});
            __SHELL_IPC_POST__(42);
            await new Promise(r => setTimeout(r, 1000));
            return results;)",
                                     {{"key", key}});
            EXPECT_EQ(
                result,
                json::array(
                    {json::array({"ok", "Dovrel"}),
                     json::array({"refused", "Command plugin:window|close not allowed by ACL"})}));
        },
        StartWhen::ViewMade);
}

// Every frame of the product page posts, through the function its document was given, a
// granted call and an event with the real invoke key. Only a frame whose document is the
// product's is the product; every other is remote, whatever the page around it. A function kept
// from a frame's earlier document speaks for no one once the frame holds the product's page.
TEST_F(BridgeTest, EveryFrameIsJudgedByItsOwnDocument) {
    // Each frame document posts whatever the product page hands it.
    const std::string forwarder =
        "<script>addEventListener('message', (e) => __SHELL_IPC_POST__(e.data))</script>";
    TestServer foreign(runDirectory(), true);
    serveFrameSites(foreign, forwarder, "kept(e.data);", "__SHELL_IPC_POST__");
    onDesktop([&](Application& app, WebKitWebView* view) {
        const json result = page(view, R"(
            const key = testValues.key;
            const heard = [];
            await __SHELL__.event.listen('forged', (e) => heard.push(e.payload));
            )" + std::string(kMakeFrames) + R"(
            // The page writes into its empty frame; the frame's own function posts.
            const blankDocument = frames.blank.contentDocument;
            blankDocument.open(); blankDocument.write('<p>written</p>'); blankDocument.close();
            const answers = {};
            for (const [name, frame] of Object.entries(frames)) {
              const settle = (how) => __SHELL_INTERNALS__.transformCallback(
                (v) => { answers[name] = answers[name] || []; answers[name].push([how, v]); }, true);
              const send = (cmd, payload) => {
                const message = JSON.stringify({cmd, callback: settle('ok'), error: settle('error'),
                                                payload, __SHELL_INVOKE_KEY__: key});
                if (name === 'blank') frame.contentWindow.__SHELL_IPC_POST__(message);
                else frame.contentWindow.postMessage(message, '*');
              };
              send('plugin:app|name', {});
              send('plugin:event|emit', {event: 'forged', payload: name});
            }
            await new Promise(r => setTimeout(r, 3000));
            return {answers, heard};)",
                                 frameValues(foreign, forwarder, app.invokeKey()), 30s);
        const json refusedName =
            json::array({"error", "Command plugin:app|name not allowed by ACL"});
        const json refusedEmit =
            json::array({"error", "Command plugin:event|emit not allowed by ACL"});
        const json expectedAnswers = {
            {"same", json::array({json::array({"ok", "Dovrel"}), json::array({"ok", nullptr})})},
            {"cross", json::array({refusedName, refusedEmit})},
            {"sandboxed", json::array({refusedName, refusedEmit})},
            {"blank", json::array({refusedName, refusedEmit})},
        };
        EXPECT_EQ(result["answers"], expectedAnswers);
        EXPECT_EQ(result["heard"], json::array({"same"}));
    });
}

// The same frames make calls through the function that answers the caller: each call is the
// request of the custom scheme with the Origin of the frame's own document, as the document reads
// it, the way a fetch from it would carry it. The product's frame, and the empty frame the product
// page made (its document has the product's origin), are granted; another site is refused by the
// access rules; a document with an opaque origin (a sandboxed frame, or a product address whose
// response sandboxes it) has no Origin to judge. A function kept from a frame's earlier document
// calls for no one, and one taken from a frame whose navigation to the product is still pending
// (called before and after the load is stopped) speaks for the document it was taken from.
// Calls that are not well formed get no answer, and the shell goes on. (A JSON answer reaches
// the reply function as its text, with a third argument of true, for the caller to parse.)
TEST_F(BridgeTest, EveryFrameCallIsJudgedByItsOwnDocument) {
    // Each frame document calls with what the product page hands it and reports the answer.
    const std::string caller = R"(<script>addEventListener('message', (e) => {
        const [name, url, headers, body] = e.data;
        __SHELL_IPC_CALL__(url, headers, body, (ok, value, json) => parent.postMessage([name, ok, json ? JSON.parse(value) : value], '*'));
      })</script>)";
    TestServer foreign(runDirectory(), true);
    serveFrameSites(foreign, caller, R"(const [name, url, headers, body] = e.data;
              kept(url, headers, body, (ok, value, json) => parent.postMessage([name, ok, json ? JSON.parse(value) : value], '*'));)",
                    "__SHELL_IPC_CALL__");
    server.route("/sandboxing", [caller](const ServedRequest&) {
        return ServedResponse{.body = "<!doctype html>" + caller,
                              .headers = {{"Content-Security-Policy", "sandbox allow-scripts"}}};
    });
    server.route("/slow", [caller](const ServedRequest&) {
        return ServedResponse{.body = "<!doctype html>" + caller, .delayMs = 10000};
    });
    const ServedResponse pending{.body = R"(<!doctype html><script>
        addEventListener('message', (e) => {
          const [name, url, headers, body] = e.data;
          const inner = document.createElement('iframe');
          inner.src = 'https://)" + server.host() +
                                         R"(/slow';
          document.body.appendChild(inner);
          const taken = inner.contentWindow.__SHELL_IPC_CALL__;
          const report = (ok, value, json) => parent.postMessage([name, ok, json ? JSON.parse(value) : value], '*');
          taken(url, headers, body, report);
          inner.contentWindow.stop();
          taken(url, headers, body, report);
        });
        </script>)"};
    foreign.route("/pending", [pending](const ServedRequest&) { return pending; });
    onDesktop([&](Application& app, WebKitWebView* view) {
        const json result = page(view, R"(
            const key = testValues.key;
            const heard = [];
            await __SHELL__.event.listen('forged', (e) => heard.push(e.payload));
            const answers = {};
            addEventListener('message', (e) => {
              const [name, ok, value] = e.data;
              (answers[name] = answers[name] || []).push([ok, value]);
            });
            )" + std::string(kMakeFrames) + R"(
            frames.sandboxing = await make(f => f.src = `https://${testValues.host}/sandboxing`);
            frames.pending = await make(f => f.src = `https://${testValues.foreign}/pending`);
            const headers = (id) => JSON.stringify([['Content-Type', 'application/json'],
              ['Shell-Callback', '1'], ['Shell-Error', '2'], ['Shell-Invoke-Key', key],
              ['Origin', location.origin]]);
            const url = (cmd) => 'ipc://localhost/' + encodeURIComponent(cmd);
            for (const [name, frame] of Object.entries(frames)) {
              const call = (cmd, body) => {
                const message = [name, url(cmd), headers(), body];
                if (name === 'blank') {
                  frame.contentWindow.__SHELL_IPC_CALL__(url(cmd), headers(), body,
                    (ok, value, json) => { (answers[name] = answers[name] || []).push([ok, json ? JSON.parse(value) : value]); });
                } else {
                  frame.contentWindow.postMessage(message, '*');
                }
              };
              call('plugin:app|name', '{}');
              call('plugin:event|emit', JSON.stringify({event: 'forged', payload: name}));
            }
            // Not calls: no answer comes, and later calls are answered.
            const malformed = [];
            const note = (tag) => (ok, value, json) => malformed.push([tag, ok, json ? JSON.parse(value) : value]);
            __SHELL_IPC_CALL__(url('plugin:app|name'), 'not json', '{}', note('headers'));
            __SHELL_IPC_CALL__('https://example.com/x', headers(), '{}', note('scheme'));
            __SHELL_IPC_CALL__(url('plugin:app|name') + '?' + 'a'.repeat(8192), headers(), '{}', note('long'));
            __SHELL_IPC_CALL__(url('plugin:app|name'), headers(), 42, note('body'));
            __SHELL_IPC_CALL__(url('plugin:app|name'), headers(), '{}');
            // An address or headers that are no text: none is no call; a value the engine cannot
            // make text of throws in the caller, as the engine's conversion does, and is no call.
            const thrown = [];
            for (const [tag, address, headerText] of [
                ['null', null, headers()],
                ['symbol', Symbol('x'), headers()],
                ['throws', url('plugin:app|name'), {toString() { throw new Error('no'); }}]]) {
              try {
                __SHELL_IPC_CALL__(address, headerText, '{}', note(tag));
              } catch (e) {
                thrown.push(tag);
              }
            }
            __SHELL_IPC_CALL__(url('plugin:app|name'), headers(), '{}', note('granted'));
            await new Promise(r => setTimeout(r, 3000));
            heard.sort();
            return {answers, heard, malformed, thrown};)",
                                 frameValues(foreign, caller, app.invokeKey()), 30s);
        const auto refused = [](const char* command) -> json {
            return json::array({false, std::string("Command ") + command + " not allowed by ACL"});
        };
        const json noOrigin = json::array({false, "Origin header is not a valid URL"});
        const json granted =
            json::array({json::array({true, "Dovrel"}), json::array({true, nullptr})});
        const json expectedAnswers = {
            {"same", granted},
            {"cross", json::array({refused("plugin:app|name"), refused("plugin:event|emit")})},
            {"sandboxed", json::array({noOrigin, noOrigin})},
            {"blank", granted},
            {"sandboxing", json::array({noOrigin, noOrigin})},
            {"pending", json::array({refused("plugin:app|name"), refused("plugin:app|name"),
                                     refused("plugin:event|emit"), refused("plugin:event|emit")})},
        };
        EXPECT_EQ(result["answers"], expectedAnswers);
        EXPECT_EQ(result["heard"], json::array({"blank", "same"}));
        // What the shell refuses as no call is answered with the reason, but for headers that
        // lack the key: those get no answer at all.
        EXPECT_EQ(result["malformed"],
                  json::array({json::array({"scheme", false,
                                            "frame call: the request is not of the ipc scheme"}),
                               json::array({"long", false,
                                            "frame call: the request URL is longer than " +
                                                std::to_string(kMaxFrameCallUrl) + " bytes"}),
                               json::array({"granted", true, "Dovrel"})}));
        EXPECT_EQ(result["thrown"], json::array({"symbol", "throws"}));
    });
}

TEST_F(BridgeTest, AFrameCannotEndTheShellWithNumbersOutOfRange) {
    onDesktop(
        [&](Application& app, WebKitWebView* view) {
            ASSERT_TRUE(loadHtml(view, "<p>page</p>", "https://" + server.host() + "/desktop"));
            // A same-origin frame's input is decoded (a script message's before its key is
            // checked): numbers a double cannot hold must come back as decoding errors.
            const json framed = page(view, kSend + R"(
            const key = testValues.key;
            const frame = document.createElement('iframe');
            frame.srcdoc = '<p>frame</p>';
            document.body.appendChild(frame);
            await new Promise(r => frame.onload = r);
            const w = frame.contentWindow;
            w.__SHELL_IPC_POST__('[1e999]');
            w.__SHELL_IPC_POST__(JSON.stringify({cmd: 'x', callback: 1,
              error: 2, payload: 0, __SHELL_INVOKE_KEY__: 'k'}).replace('0', '-1e400'));
            const r = await w.fetch('ipc://localhost/x', {method: 'POST', body: '{"a": [1e999]}',
              headers: {'Content-Type': 'application/json', 'Shell-Invoke-Key': key,
                        'Shell-Callback': '1', 'Shell-Error': '2'}});
            return {status: r.status, body: await r.text()};)",
                                     {{"key", app.invokeKey()}});
            EXPECT_EQ(framed, (json{{"status", 500},
                                    {"body", "parse error at line 1, column 12: number overflow "
                                             "parsing '1e999'"}}));
            // The shell is still there and answers the page.
            EXPECT_EQ(page(view, "return await invoke('plugin:app|name')"), "Dovrel");
        },
        StartWhen::ViewMade);
}

TEST_F(BridgeTest, AVeryLargeBodyFromAFrameIsRefusedAndLeavesNothingBehind) {
    onDesktop(
        [&](Application&, WebKitWebView* view) {
            ASSERT_TRUE(loadHtml(view, "<p>page</p>", "https://" + server.host() + "/desktop"));
            const std::string frame = R"(
            const frame = document.createElement('iframe');
            frame.srcdoc = '<p>frame</p>';
            document.body.appendChild(frame);
            await new Promise(r => frame.onload = r);
            window.postHuge = async (type) => {
              const body = type === 'json' ? '[' + '1,'.repeat(50 << 20) + '1]'
                                           : new Uint8Array(100 << 20);
              const r = await frame.contentWindow.fetch('ipc://localhost/x', {method: 'POST', body,
                headers: {'Content-Type': 'application/' + type, 'Shell-Invoke-Key': 'k',
                          'Shell-Callback': '1', 'Shell-Error': '2'}});
              return [r.status, await r.text()];
            };
            return true;)";
            page(view, frame);
            spinFor(500ms); // the page's set-up settles before the resident memory is read
            const double before = residentMiB();
            for (const char* type : {"octet-stream", "json", "octet-stream"}) {
                const json answer =
                    page(view, "return await postHuge(testValues.type)", {{"type", type}}, 60s);
                EXPECT_EQ(answer, json({500, "request refused: its body is larger than 33554432 "
                                             "bytes"}));
            }
            // The page's own memory goes with its garbage; the shell keeps nothing of the bodies.
            page(view, "postHuge = null; return true;");
            spinFor(1000ms); // time for the page's garbage and the heap's trim before reading again
            const double after = residentMiB();
            if (kRetainedMemoryIsMeasurable) {
                EXPECT_LT(after - before, 16.0) << "before " << before << " MiB, after " << after;
            }
            EXPECT_EQ(page(view, "return await invoke('plugin:app|name')"), "Dovrel");
            std::fprintf(stderr, "resident before %.1f MiB, after %.1f MiB\n", before, after);
        },
        StartWhen::ViewMade);
}

// A sandboxed frame without the key floods the shell through both functions a frame has: calls
// with addresses far past their limit, calls and posts with headers or bodies of nearly a
// mebibyte, and, from a frame whose own address is megabytes long, posts and calls. Nothing of it
// is parsed past its limit or kept: the shell's memory settles where it was, and the product
// page's next call is answered at once.
TEST_F(BridgeTest, AKeylessFloodFromAFrameLeavesTheShellAsItWas) {
    onDesktop(
        [&](Application&, WebKitWebView* view) {
            ASSERT_TRUE(loadHtml(view, "<p>page</p>", "https://" + server.host() + "/desktop"));
            const std::string flood = R"(<script>
            addEventListener('message', () => {
              const ignore = () => {};
              const call = __SHELL_IPC_CALL__, post = __SHELL_IPC_POST__;
              const cmd = 'ipc://localhost/plugin%3Aapp%7Cname';
              const longUrl = cmd + '?' + 'a'.repeat(8 << 20);
              const headers = JSON.stringify([['Content-Type', 'application/json'],
                                              ['Shell-Callback', '1'], ['Shell-Error', '2'],
                                              ['X-Padding', 'p'.repeat(900 << 10)]]);
              let refusedAtOnce = 0;
              const count = (ok) => { if (!ok) ++refusedAtOnce; };
              for (let i = 0; i < 4; i++) call(longUrl, '[]', '{}', ignore);
              for (let i = 0; i < 400; i++) call(cmd, headers, '{}', count);
              const message = JSON.stringify({cmd: 'plugin:app|name', callback: 1, error: 2,
                                              payload: 'p'.repeat(900 << 10)});
              // Posts past the frame's bound throw, at once.
              let postsRefused = 0;
              for (let i = 0; i < 400; i++) try { post(message); } catch (e) { ++postsRefused; }
              parent.postMessage(['sent', refusedAtOnce, postsRefused], '*');
            });
            </script>)";
            const std::string longAddress = R"(<script>
            addEventListener('message', () => {
              const message = JSON.stringify({cmd: 'plugin:app|name', callback: 1, error: 2, payload: {}});
              for (let i = 0; i < 50; i++) {
                try { __SHELL_IPC_POST__(message); } catch (e) {} // past the frame's bound
                __SHELL_IPC_CALL__('ipc://localhost/x', '[]', '{}', () => {});
              }
              parent.postMessage(['sent', 0], '*');
            });
            </script>)";
            page(view, R"(
            const {flood, longAddress} = testValues;
            const frame = (setUp) => new Promise(r => {
              const f = document.createElement('iframe');
              f.sandbox = 'allow-scripts';
              setUp(f);
              f.onload = () => r(f);
              document.body.appendChild(f);
            });
            const sandboxed = await frame(f => f.srcdoc = flood);
            const data = await frame(f => f.src = 'data:text/html,' + encodeURIComponent(longAddress) +
                                                  '#' + 'x'.repeat(2 << 20));
            window.floodFrom = (f) => new Promise(r => {
              addEventListener('message', (e) => r(e.data), {once: true});
              f.contentWindow.postMessage('go', '*');
            });
            window.frames_ = {sandboxed, data};
            return true;)",
                 {{"flood", flood}, {"longAddress", longAddress}}, 30s);
            spinFor(500ms); // the frames' loads settle before the resident memory is read
            const double before = residentMiB();
            const json sent = page(view, R"(
            const a = await floodFrom(frames_.sandboxed);
            const b = await floodFrom(frames_.data);
            // Answered after everything the frames sent before it: the same web process's
            // messages reach the shell in order.
            await invoke('plugin:app|name');
            return [a, b];)",
                                   nullptr, 120s);
            std::fprintf(stderr, "sent: %s\n", sent.dump().c_str());
            // 400 calls of 0.9 MiB sent at once pass the frame's 128 MiB of unanswered calls:
            // those past it were refused in the frame, at once.
            EXPECT_GT(sent[0][1].get<int>(), 0) << sent;
            EXPECT_GT(sent[0][2].get<int>(), 0) << sent;
            expectTheShellAsItWas(view, before);
        },
        StartWhen::ViewMade);
}

// Posts are bounded in flight in the frame as calls are, and text without the key is never
// parsed: a keyless frame's flood of large posts leaves the shell's memory and its next call
// where they were.
TEST_F(BridgeTest, AFloodOfLargePostsFromAFrameLeavesTheShellAsItWas) {
    onDesktop(
        [&](Application&, WebKitWebView* view) {
            ASSERT_TRUE(loadHtml(view, "<p>page</p>", "https://" + server.host() + "/desktop"));
            const std::string flood = R"(<script>
            addEventListener('message', () => {
              const message = JSON.stringify({cmd: 'plugin:app|name', callback: 1, error: 2,
                                              payload: 'p'.repeat(30 << 20)});
              let refused = 0, reason = '';
              for (let i = 0; i < 40; i++) {
                try { __SHELL_IPC_POST__(message); } catch (e) { ++refused; reason = String(e); }
              }
              parent.postMessage([refused, reason], '*');
            });
            </script>)";
            page(view, R"(
            const f = document.createElement('iframe');
            f.sandbox = 'allow-scripts';
            f.srcdoc = testValues.flood;
            await new Promise(r => { f.onload = r; document.body.appendChild(f); });
            window.floodFrame = f;
            return true;)",
                 {{"flood", flood}}, 30s);
            spinFor(500ms); // the frame's load settles before the resident memory is read
            const double before = residentMiB();
            const json sent = page(view, R"(
            const sent = await new Promise(r => {
              addEventListener('message', (e) => r(e.data), {once: true});
              floodFrame.contentWindow.postMessage('go', '*');
            });
            await invoke('plugin:app|name'); // after everything the frame sent
            return sent;)",
                                   nullptr, 120s);
            std::fprintf(stderr, "sent: %s\n", sent.dump().substr(0, 300).c_str());
            // 40 posts of 30 MiB pass the frame's bound: those past it threw in the frame.
            EXPECT_GT(sent[0].get<int>(), 0) << sent;
            EXPECT_EQ(sent[1], "Error: " + framePostsRefusedText());
            expectTheShellAsItWas(view, before);
        },
        StartWhen::ViewMade);
}

// Requests with a wrong key get no answer from the bridge, but each ends as a failed load: the
// engine keeps none of them, or their bodies, until the page goes.
TEST_F(BridgeTest, WrongKeyRequestsEndAsFailedLoadsAndLeaveNothingBehind) {
    onDesktop(
        [&](Application&, WebKitWebView* view) {
            ASSERT_TRUE(loadHtml(view, "<p>page</p>", "https://" + server.host() + "/desktop"));
            page(view, R"(
            const frame = document.createElement('iframe');
            frame.srcdoc = '<p>frame</p>';
            document.body.appendChild(frame);
            await new Promise(r => frame.onload = r);
            window.flood = async (count, size) => {
              const body = new Uint8Array(size);
              const settled = window.settled = {rejected: 0, answered: 0};
              for (let sent = 0; sent < count; sent += 50) {
                await Promise.all(Array.from({length: 50}, () =>
                  frame.contentWindow.fetch('ipc://localhost/plugin%3Aapp%7Cversion', {
                    method: 'POST', body,
                    headers: {'Content-Type': 'application/octet-stream',
                              'Shell-Invoke-Key': 'x'.repeat(20),
                              'Shell-Callback': '1', 'Shell-Error': '2'}})
                  .then(() => ++settled.answered, () => ++settled.rejected)));
              }
              return settled;
            };
            return true;)");
            spinFor(500ms); // the page's set-up settles before the resident memory is read
            const double before = residentMiB();
            const auto start = std::chrono::steady_clock::now();
            // Here the flood takes about 3 s; a minute is a stall, and the case says how far the
            // flood got before the run's own time limit could cut it off unexplained.
            auto settled = evaluate(view, "return await flood(500, 1 << 20)", 60s);
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
            ASSERT_TRUE(settled) << settled.error().description << "; settled so far: "
                                 << evaluate(view, "return window.settled").value_or("?");
            EXPECT_EQ(*settled, json({{"rejected", 500}, {"answered", 0}}));
            page(view, "flood = null; return true;");
            spinFor(1000ms); // time for the page's garbage and the heap's trim before reading again
            const double after = residentMiB();
            if (kRetainedMemoryIsMeasurable) {
                EXPECT_LT(after - before, 32.0) << "before " << before << " MiB, after " << after;
            }
            // A line a second at most, however many wrong keys came.
            const auto lines = std::ranges::count_if(harness.process.errorLines, [](const auto& l) {
                return l.find("wrong invoke key") != std::string::npos;
            });
            EXPECT_GE(lines, 1);
            EXPECT_LE(lines, seconds + 1);
            EXPECT_EQ(page(view, "return await invoke('plugin:app|name')"), "Dovrel");
            std::fprintf(stderr, "resident before %.1f MiB, after %.1f MiB; %ld lines in %ld s\n",
                         before, after, long(lines), long(seconds));
        },
        StartWhen::ViewMade);
}

} // namespace
} // namespace dovrel::e2e
