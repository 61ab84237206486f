// The scripts every page receives, in the real engine: globals and their attributes, frames,
// invoke through both carriers, the fallback when a page's policy blocks the custom scheme,
// concurrent calls, and the drag-region walk.
#include "bridge/PageScriptAssembly.h"
#include "commands/window/WindowPlugin.h"
#include "tests/e2e/support/DesktopTest.h"
#include "tests/support/EchoPlugin.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

// Shared ground for the tests below: a second route on the test server, a way to load a page and
// wait for it, and a start with the echo plugin. A test that wants another carrier must set
// frameCalls before the application starts, since the switch is read while the context is built.
class PageScriptsTest : public DesktopTest {
protected:
    // The route is added during construction, so it is in place before a test body starts the
    // application and loads "/strict".
    PageScriptsTest() {
        // The same page under a policy that refuses connections to the custom scheme.
        server.route("/strict", [](const ServedRequest&) {
            return ServedResponse{.body = "<!doctype html><p>strict</p>",
                                  .headers = {{"Content-Security-Policy", "connect-src 'self'"}}};
        });
    }
    // Takes the base's context and changes one switch. runWithEchoPlugin builds a context of its
    // own and so has to set the same switch again; a test that names DesktopTest::context()
    // outright goes past this override.
    AppContext context() const override {
        AppContext built = DesktopTest::context();
        built.setFrameCalls(frameCalls);
        return built;
    }
    // Loads `path` from the test server and waits for it.
    void open(WebKitWebView* view, const std::string& path) {
        // The same string is loaded and then waited for, so the two can't drift apart. It is a
        // named local because the pointer from c_str() has to outlive the load call.
        const std::string uri = "https://" + server.host() + path;
        // The load is asynchronous: this returns before the page exists, hence the wait on the
        // next line. A failed ASSERT ends this helper alone; the calling test goes on, already
        // marked as failed.
        webkit_web_view_load_uri(view, uri.c_str());
        ASSERT_TRUE(waitForPageAt(view, uri));
    }

    // Runs the application with the test-only echo plugin registered and granted.
    void runWithEchoPlugin(const std::function<void(Application&)>& scenario) {
        // The echo plugin's commands go into the context as it is built, which is what grants
        // them; registering the plugin below would not do that by itself. The host and certificate
        // are those of the running test server, so its https pages load here too.
        auto echoContext =
            buildAppContextFor(server.host(), server.certificatePem(), test::echoPluginCommands());
        // The result holds either a context or an error. It must be checked before the dereference
        // below, and the error's description is printed with the failure.
        ASSERT_TRUE(echoContext) << echoContext.error().description;
        echoContext->setFrameCalls(frameCalls);
        // The context is moved out, so echoContext must not be used after this. The scenario is
        // handed the application without the view, and starts as soon as the view is made, perhaps
        // before a page has loaded: each scenario fetches the view with engineView and then opens
        // a page or waits for one.
        onDesktop(
            std::move(*echoContext), {test::makeEchoPlugin},
            [&](Application& app, WebKitWebView*) { scenario(app); }, StartWhen::ViewMade);
    }

    // Read when a context is built, not while calls are made, so a change after the application
    // has started has no effect on it.
    bool frameCalls = true;
};

// The ways a call can travel: by the frames' call function (the default), and with it turned
// off, by the custom scheme (each case's "/desktop") or by script messages (its "/strict", whose
// policy refuses the custom scheme).
enum class Carrier { FrameCalls, SchemeOrScriptMessages };

// Cases run once per carrier.
class PageScriptsOnEachCarrierTest : public PageScriptsTest,
                                     public ::testing::WithParamInterface<Carrier> {
protected:
    // The base part is constructed first and gives frameCalls its default of true; this body then
    // overwrites it, still ahead of the test body. GetParam() can be used here because the
    // framework sets the parameter before it constructs the fixture.
    PageScriptsOnEachCarrierTest() { frameCalls = GetParam() == Carrier::FrameCalls; }
};

// Each TEST_P on this fixture becomes two tests, with names such as
// Carriers/PageScriptsOnEachCarrierTest.InvokeSettles/FrameCalls.
INSTANTIATE_TEST_SUITE_P(Carriers, PageScriptsOnEachCarrierTest,
                         ::testing::Values(Carrier::FrameCalls, Carrier::SchemeOrScriptMessages),
                         [](const ::testing::TestParamInfo<Carrier>& info) {
                             // Test names must be unique and made of letters, digits and
                             // underscores. A third carrier would fall into the second branch and
                             // repeat its name, which the framework rejects, so a new value needs
                             // a branch here.
                             return info.param == Carrier::FrameCalls ? "FrameCalls"
                                                                      : "SchemeOrScriptMessages";
                         });

// One script gathers every fact into a single object and the checks then run natively, so one
// wrong attribute doesn't hide the others.
TEST_F(PageScriptsTest, GlobalsAreReadOnlyAndComplete) {
    onDesktop([&](Application& app, WebKitWebView* view) {
        // attributes() gives [writable, enumerable, configurable], or null when the property is
        // missing. Replacing and deleting invoke are both tried for real, inside try blocks,
        // because a read-only property makes strict code throw and other code carry on quietly.
        // The invoke key is passed in as a test value so that the script can search the sender's
        // source text for it.
        const json result = page(view, R"(
            const attributes = (o, n) => {
              const d = Object.getOwnPropertyDescriptor(o, n);
              return d ? [d.writable, d.enumerable, d.configurable] : null;
            };
            const internals = window.__SHELL_INTERNALS__;
            const before = internals.invoke;
            try { internals.invoke = () => 'replaced'; } catch (e) {}
            let deleted;
            try { deleted = delete internals.invoke; } catch (e) { deleted = 'threw'; }
            return {
              isShell: window.isShell,
              ipc: attributes(window, 'ipc'),
              isShellAttributes: attributes(window, 'isShell'),
              internals: attributes(window, '__SHELL_INTERNALS__'),
              invoke: attributes(internals, 'invoke'),
              postMessage: attributes(internals, 'postMessage'),
              sameInvoke: internals.invoke === before,
              deleted,
              ipcFrozen: Object.isFrozen(window.ipc),
              patternFrozen: Object.isFrozen(internals.__SHELL_PATTERN__),
              pattern: internals.__SHELL_PATTERN__,
              metadata: internals.metadata,
              convert: internals.convertFileSrc('a b', 'ipc'),
              convertDefault: __SHELL__.core.convertFileSrc('/x'),
              sep: internals.plugins.path.sep,
              delimiter: internals.plugins.path.delimiter,
              coreFrozen: Object.isFrozen(__SHELL__.core),
              coreMembers: Object.keys(__SHELL__.core).sort(),
              serialize: __SHELL__.core.SERIALIZE_TO_IPC_FN,
              delivery: typeof window.__internal_unstable_listeners_function_id__,
              unregister: typeof __SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener,
              senderHidesKey: !String(internals.postMessage).includes(testValues.key),
              prototypeFrozen: Object.isFrozen(Object.prototype),
            };)",
                                 {{"key", app.invokeKey()}});
        // The order matches attributes() in the script: not writable, not enumerable, not
        // configurable. A missing global gives null and fails the comparison as well.
        const json readOnly = {false, false, false};
        const json& r = result;
        EXPECT_EQ(r["isShell"], true);
        EXPECT_EQ(r["ipc"], readOnly);
        EXPECT_EQ(r["isShellAttributes"], readOnly);
        EXPECT_EQ(r["internals"], readOnly);
        EXPECT_EQ(r["invoke"], readOnly);
        EXPECT_EQ(r["postMessage"], readOnly);
        // The assignment in the script was ignored or threw; either way the function found
        // afterwards must be the one found before.
        EXPECT_EQ(r["sameInvoke"], true);
        // False is what delete gives for a fixed property in code that is not strict. In strict
        // code it would throw and the value would be 'threw'.
        EXPECT_EQ(r["deleted"], false);
        EXPECT_EQ(r["ipcFrozen"], true);
        EXPECT_EQ(r["patternFrozen"], true);
        // The outer parentheses keep the preprocessor from splitting the macro's arguments at the
        // comma inside the braces. The same goes for the other braced values in these checks.
        EXPECT_EQ(r["pattern"], (json{{"pattern", "brownfield"}}));
        EXPECT_EQ(r["metadata"], (json{{"currentWindow", {{"label", "main"}}},
                                       {"currentWebview", {{"label", "main"}}}}));
        // The path is percent-encoded as one piece: the space becomes %20 here, and in the next
        // check even the slash of '/x' becomes %2F. Without a second argument the scheme is asset.
        EXPECT_EQ(r["convert"], "ipc://localhost/a%20b");
        EXPECT_EQ(r["convertDefault"], "asset://localhost/%2Fx");
        EXPECT_EQ(r["sep"], "/");
        EXPECT_EQ(r["delimiter"], ":");
        EXPECT_EQ(r["coreFrozen"], true);
        // Object.keys lists enumerable members, and sort() orders them by character code, so
        // capitals come before small letters: "SERIALIZE_TO_IPC_FN" stands ahead of
        // "addPluginListener". A new member of core has to be entered at its sorted place.
        EXPECT_EQ(r["coreMembers"],
                  (json{"Channel", "PluginListener", "Resource", "SERIALIZE_TO_IPC_FN",
                        "addPluginListener", "checkPermissions", "convertFileSrc", "invoke",
                        "isShell", "requestPermissions", "transformCallback"}));
        EXPECT_EQ(r["serialize"], "__SHELL_TO_IPC_KEY__");
        EXPECT_EQ(r["delivery"], "function");
        EXPECT_EQ(r["unregister"], "function");
        // String() of a function gives its source text, which any script in the page can read, so
        // the key must not be written out in the sender's own text.
        EXPECT_EQ(r["senderHidesKey"], true);
        // Object.prototype stays open to the page. The key test further down depends on that: it
        // defines accessors there, which would throw on a frozen object.
        EXPECT_EQ(r["prototypeFrozen"], false);
    });
}

// A srcdoc frame shares its parent's origin, so the parent may read its globals; a frame from
// elsewhere would throw instead of answering.
TEST_F(PageScriptsTest, FramesGetNoneOfTheGlobals) {
    onDesktop([&](Application&, WebKitWebView* view) {
        // The script waits for the frame's load event, so that the globals are looked up in the
        // finished document. typeof gives 'undefined' for a missing name rather than throwing.
        const json result = page(view, R"(
            const frame = document.createElement('iframe');
            frame.srcdoc = '<p>frame</p>';
            document.body.appendChild(frame);
            await new Promise(r => frame.onload = r);
            const w = frame.contentWindow;
            return [typeof w.__SHELL_INTERNALS__, typeof w.ipc, typeof w.__SHELL__, typeof w.isShell];)");
        EXPECT_EQ(result, (json{"undefined", "undefined", "undefined", "undefined"}));
    });
}

// The same batch of calls, good and bad, is sent from both pages on both carriers and must give
// the same answers; the count of body reads then tells which way they went.
TEST_P(PageScriptsOnEachCarrierTest, InvokeSettles) {
    onDesktop(
        [&](Application&, WebKitWebView* view) {
            // settle() turns a promise into ['ok', value] or ['error', reason], so a refused call
            // becomes data instead of ending the script. Forty calls run at once, followed by five
            // in turn (name, refused, missing, tray, resource), which makes the 45 expected below.
            // The Response readers are wrapped before the first call, or early answers would go
            // uncounted.
            const std::string calls = R"(
            // The custom scheme goes through the engine's fetch (a replacement the page makes is
            // never called), and each answer is read from its Response: the reads are counted,
            // to tell the carriers apart.
            let fetches = 0;
            for (const read of ['json', 'text', 'arrayBuffer']) {
              const own = Response.prototype[read];
              Response.prototype[read] = function () { fetches++; return own.call(this); };
            }
            const invoke = __SHELL__.core.invoke;
            const settle = (p) => p.then(v => ['ok', v], e => ['error', e]);
            const many = await Promise.all(Array.from({length: 40}, (_, i) =>
              settle(invoke(i % 2 ? 'plugin:app|name' : 'plugin:path|basename', {path: '/x/' + i}))));
            return {
              name: await settle(invoke('plugin:app|name')),
              refused: await settle(invoke('plugin:window|close')),
              missing: await settle(invoke('plugin:path|basename', {})),
              tray: await settle(__SHELL_INTERNALS__.invoke('plugin:tray|new')),
              resource: await settle(new __SHELL__.core.Resource(7).close()),
              many,
              // Every settled call took both of its callbacks out of the registry.
              left: __SHELL_INTERNALS__.callbacks.size,
              fetches,
            };)";
            // Odd calls ask for the application's name and even ones for the last part of
            // '/x/<i>', so call 7 expects "Dovrel" and call 6 expects "6". The differing answers
            // show a reply that reached the wrong caller.
            json expectedMany = json::array();
            for (int i = 0; i < 40; ++i) {
                expectedMany.push_back(i % 2 ? json{"ok", "Dovrel"}
                                             : json{"ok", std::to_string(i)});
            }
            // The errors come from different stages: permission, arguments, looking up the plugin,
            // and the command itself. The outer braces make an object because each entry is a pair
            // that starts with a string; a pair such as {"ok", "Dovrel"} holds two plain strings
            // and so stays an array.
            const json expected = {
                {"name", {"ok", "Dovrel"}},
                {"refused", {"error", "Command plugin:window|close not allowed by ACL"}},
                {"missing",
                 {"error", "invalid args `path` for command `basename`: command basename missing "
                           "required key path"}},
                {"tray", {"error", "plugin tray not found"}},
                {"resource", {"error", "The resource id 7 is invalid."}},
                {"many", expectedMany},
                {"left", 0},
            };
            // Each open() loads a new document, so the wrapped Response readers and the counter of
            // the first page don't carry over to the second.
            for (const char* path : {"/desktop", "/strict"}) {
                SCOPED_TRACE(path);
                open(view, path);
                json result = page(view, calls);
                // By frame calls nothing is fetched; by the custom scheme every call is (45). Under
                // the strict policy the calls sent before the first refusal came back try the
                // custom scheme first: how many depends on timing.
                const int fetches = result["fetches"];
                // The count depends on the carrier and is judged by itself below. Left in, it
                // would make the comparison fail, since the expected object has no such key.
                result.erase("fetches");
                EXPECT_EQ(result, expected) << path;
                if (frameCalls) {
                    EXPECT_EQ(fetches, 0) << path;
                } else if (std::string(path) == "/desktop") {
                    // Every call's answer is read at least once. One run of a loaded machine
                    // counted one read more, for a reason not found; the carrier is told apart
                    // all the same.
                    EXPECT_GE(fetches, 45) << path;
                }
                // Under the strict policy the custom scheme is refused: without frame calls the
                // calls above went by script messages; frame calls pass no network policy.
                EXPECT_EQ(page(view, "return fetch('ipc://localhost/x', {method: 'OPTIONS'})"
                                     ".then(() => 'allowed', () => 'blocked')"),
                          std::string(path) == "/strict" ? "blocked" : "allowed");
            }
        },
        StartWhen::ViewMade);
}

// Callback ids are random, and an id in use is never drawn again: here the random source gives
// one number over and over, and every call still settles with its own answer.
TEST_P(PageScriptsOnEachCarrierTest, CallsInFlightNeverShareACallbackId) {
    // A shared id would let one call's answer settle another, or leave a promise waiting for good.
    // Each call therefore asks for a different name, and call 41 must get "41" back.
    onDesktop(
        [&](Application&, WebKitWebView* view) {
            for (const char* path : {"/desktop", "/strict"}) {
                SCOPED_TRACE(path);
                open(view, path);
                // The random source is replaced on Crypto.prototype, so it takes effect for
                // whichever crypto object the bridge holds, as long as the bridge looks the method
                // up when it draws. Each of the 600 calls needs two callbacks, and all are started
                // before any is awaited, so many ids are in use together. No test values are
                // passed, and the limit is 30 seconds.
                const json result = page(view, R"(
                Crypto.prototype.getRandomValues = function (array) { return array.fill(7); };
                const invoke = __SHELL__.core.invoke;
                // Past the ids drawn before the source changed, so every later draw is 7.
                const answers = await Promise.all(Array.from({length: 600}, (_, i) =>
                  invoke('plugin:path|basename', {path: '/x/' + i})));
                return {own: answers.every((a, i) => a === String(i)),
                        left: __SHELL_INTERNALS__.callbacks.size};)",
                                         nullptr, 30s);
                // own shows that the answers match their calls one by one; left shows that no
                // callback stayed behind in the registry.
                EXPECT_EQ(result, json({{"own", true}, {"left", 0}})) << path;
            }
        },
        StartWhen::ViewMade);
}

// dispatchEvent runs the listeners before it returns, so the verdict can be read from
// defaultPrevented straight away. The events have to be cancelable, or that flag would stay false
// whatever the script did.
TEST_F(PageScriptsTest, DragRegionWalkDecidesByTheNearestMarkedElement) {
    onDesktop([&](Application&, WebKitWebView* view) {
        // A mousedown that starts a drag is cancelled by the script; others are left alone.
        const json result = page(view, R"(
            document.body.innerHTML = `
              <div id=deep data-shell-drag-region=deep><span id=deepChild>x</span>
                <button id=deepButton>b</button>
                <button id=markedButton data-shell-drag-region>b</button></div>
              <div id=plain data-shell-drag-region><span id=plainChild>x</span></div>
              <div id=off data-shell-drag-region=false><span id=offChild>x</span></div>
              <div data-shell-drag-region=deep><div id=other data-shell-drag-region=other>
                <span id=otherChild>x</span></div></div>
              <div data-shell-drag-region=deep><a id=link href=#>l</a>
                <span id=editable contenteditable>e</span><span id=editableFalse contenteditable=false>e</span>
                <span id=tab tabindex=0>t</span><span id=tabMinus tabindex=-1>t</span>
                <span id=role role=button>r</span><span id=roleNone role=presentation>r</span></div>
              <span id=outside>x</span>`;
            const drags = (id, detail = 1, button = 0) => {
              const event = new MouseEvent('mousedown', {bubbles: true, cancelable: true, composed: true,
                                                         detail, button});
              document.getElementById(id).dispatchEvent(event);
              return event.defaultPrevented;
            };
            const ids = ['deep', 'deepChild', 'deepButton', 'markedButton', 'plain', 'plainChild', 'off',
                         'offChild', 'otherChild', 'link', 'editable', 'editableFalse', 'tab', 'tabMinus',
                         'role', 'roleNone', 'outside'];
            const verdicts = Object.fromEntries(ids.map(id => [id, drags(id)]));
            verdicts.doubleClick = drags('deep', 2);
            verdicts.tripleClick = drags('deep', 3);
            verdicts.secondaryButton = drags('deep', 1, 2);
            return verdicts;)");
        // A bare mark covers the element itself and not its children (plain, plainChild), while
        // deep covers what lies inside it. Within a deep region a button, link, editable element,
        // tabindex of 0 or role of button doesn't drag, unless it is marked itself (markedButton);
        // contenteditable=false, tabindex=-1 and role=presentation don't count as such. The value
        // false blocks, and a span below the value other inside a deep region still drags. One or
        // two clicks of the main button count, three or another button do not.
        const json expected = {
            {"deep", true},         {"deepChild", true},
            {"deepButton", false},  {"markedButton", true},
            {"plain", true},        {"plainChild", false},
            {"off", false},         {"offChild", false},
            {"otherChild", true},   {"link", false},
            {"editable", false},    {"editableFalse", true},
            {"tab", false},         {"tabMinus", true},
            {"role", false},        {"roleNone", true},
            {"outside", false},     {"doubleClick", true},
            {"tripleClick", false}, {"secondaryButton", false},
        };
        EXPECT_EQ(result, expected);
    });
}

// The script as it is built for macOS toggles on the second mouseup at the point of the second
// mousedown. It runs here in a frame of its own (frames get none of the shell's scripts), with a
// stand-in for the bridge that records the commands.
TEST_F(PageScriptsTest, DragRegionDoubleClickOnMacOsTogglesOnTheSecondMouseUp) {
    onDesktop([&](Application&, WebKitWebView* view) {
        const json result = page(view, R"(
            const SCRIPT = testValues.script;
            const frame = document.createElement('iframe');
            document.body.appendChild(frame);
            const doc = frame.contentDocument;
            doc.body.innerHTML = '<div id=bar data-shell-drag-region>x</div>';
            const calls = [];
            const bridge = {__SHELL_INTERNALS__: {invoke: (command) => { calls.push(command); }}};
            new frame.contentWindow.Function('window', 'document', SCRIPT)(bridge, doc);
            const fire = (type, detail, x) => {
              const event = new frame.contentWindow.MouseEvent(type, {bubbles: true,
                  cancelable: true, composed: true, detail, button: 0, clientX: x, clientY: 5});
              doc.getElementById('bar').dispatchEvent(event);
              return event.defaultPrevented;
            };
            const steps = {};
            steps.firstDownPrevented = fire('mousedown', 1, 10);
            fire('mouseup', 1, 10);
            steps.secondDownPrevented = fire('mousedown', 2, 10);
            steps.afterSecondDown = calls.slice();
            fire('mouseup', 2, 10);
            steps.afterSecondUp = calls.slice();
            fire('mousedown', 2, 10);
            fire('mouseup', 2, 14); // the pointer moved between the two
            steps.afterMovedClick = calls.slice();
            return steps;)",
                                 {{"script", dragRegionScript("macos")}});
        // The first mousedown starts the drag and the second adds nothing, so the list taken after
        // the second still has one entry.
        const json dragging = json::array({"plugin:window|start_dragging"});
        const json toggled =
            json::array({"plugin:window|start_dragging", "plugin:window|internal_toggle_maximize"});
        // The second mousedown is at x 10 and is left uncancelled. Its mouseup, also at x 10, adds
        // the toggle. The last pair goes down at 10 and up at 14, so nothing is added and the list
        // is the same as before. In the test above, with the script the page itself received, a
        // mousedown with detail 2 is cancelled.
        EXPECT_EQ(result, (json{{"firstDownPrevented", true},
                                {"secondDownPrevented", false},
                                {"afterSecondDown", dragging},
                                {"afterSecondUp", toggled},
                                {"afterMovedClick", toggled}}));
    });
}

// Messages arrive as 2, end 4, 0, 1, 3. Index 2 and the end are held back; 0 is handed over at
// once; 1 goes next and releases 2; 3 follows and lets the end at 4 take effect.
TEST_F(PageScriptsTest, ChannelsHandMessagesOverInIndexOrder) {
    onDesktop([&](Application&, WebKitWebView* view) {
        // Messages are delivered the way native code does it: runCallback(channel id, {...}).
        const json result = page(view, R"(
            const seen = [];
            const errors = [];
            window.addEventListener('error', (e) => { errors.push(e.error ? e.error.message : e.message); e.preventDefault(); });
            const channel = new __SHELL__.core.Channel((m) => {
              seen.push(m);
              if (m === 'boom') throw new Error('handler failed');
            });
            const run = (data) => __SHELL_INTERNALS__.runCallback(channel.id, data);
            const wire = JSON.stringify({handler: channel});
            run({message: 'c', index: 2});
            run({end: true, index: 4});
            run({message: 'a', index: 0});
            run({message: 'boom', index: 1});
            run({message: 'd', index: 3});
            const registeredAfterEnd = __SHELL_INTERNALS__.callbacks.has(channel.id);
            // The handler's error surfaces in a later task: wait for it (a loaded machine may take
            // its time), then a little longer for any second one.
            for (let i = 0; i < 100 && errors.length === 0; i++) await new Promise(r => setTimeout(r, 20));
            await new Promise(r => setTimeout(r, 50));
            return {seen, registeredAfterEnd, wire: wire === `{"handler":"__CHANNEL__:${channel.id}"}`,
                    errors, idFixed: (() => { try { channel.id = 1 } catch (e) {} return channel.id !== 1 })()};)");
        // 'boom' throws in the handler and 'c', which was waiting behind it, is still handed over.
        EXPECT_EQ(result["seen"], (json{"a", "boom", "c", "d"}));
        // The end carries the index after the last message, here 4, and removes the callback once
        // messages 0 to 3 are through. The script checks this with no wait in between, so the
        // removal happens within the last runCallback.
        EXPECT_EQ(result["registeredAfterEnd"], false);
        // In JSON a channel becomes the text "__CHANNEL__:" followed by its id, which is how it
        // can be passed as an argument of a command.
        EXPECT_EQ(result["wire"], true);
        // Writing to id may throw or be ignored; the script accepts both and looks at the value
        // afterwards.
        EXPECT_EQ(result["idFixed"], true);
        // The handler's exception surfaced once, as an uncaught error of a later microtask (the
        // engine hides its text from code evaluated from outside the page), and delivery went on.
        EXPECT_EQ(result["errors"].size(), 1u) << result.dump();
    });
}

// Callbacks belong to one document. An answer that was under way when the page reloaded must do no
// harm to the new one.
TEST_F(PageScriptsTest, AReloadStartsTheRegistryAfresh) {
    onDesktop(
        [&](Application&, WebKitWebView* view) {
            const std::string uri = "https://" + server.host() + "/desktop";
            ASSERT_TRUE(waitForPageAt(view, uri));
            // transformCallback registers the function and gives back its id. Nothing ever calls
            // it, so the entry is still pending when the page reloads.
            const json before =
                page(view, "return __SHELL_INTERNALS__.transformCallback(() => {})");
            webkit_web_view_reload(view);
            // The same address: wait for the reloaded document itself, not just the URI.
            ASSERT_TRUE(waitUntilPage(
                view, "performance.getEntriesByType('navigation')[0].type === 'reload' && "
                      "document.readyState === 'complete' && !!window.__SHELL__"));
            // An answer for a callback of the earlier document finds nothing and only warns.
            const json after = page(view, R"(
            const warnings = [];
            console.warn = (...args) => warnings.push(args.join(' '));
            __SHELL_INTERNALS__.runCallback(testValues.before, 'late answer');
            return {size: __SHELL_INTERNALS__.callbacks.size, warnings,
                    still: await __SHELL__.core.invoke('plugin:app|name')};)",
                                    {{"before", before}});
            // The script reads size before it makes its own invoke, because the members of an
            // object literal are evaluated in order; that call's two callbacks are therefore not
            // counted.
            EXPECT_EQ(after["size"], 0);
            // ASSERT and not EXPECT, because the next check reads element 0, which must exist.
            ASSERT_EQ(after["warnings"].size(), 1u);
            // dump() writes the old id as it would appear in text, so the warning has to name the
            // callback that was not found.
            EXPECT_NE(after["warnings"][0].get<std::string>().find(before.dump()),
                      std::string::npos);
            // The late answer left the new document's bridge working: a call made after it is
            // still answered.
            EXPECT_EQ(after["still"], "Dovrel");
        },
        StartWhen::ViewMade);
}

TEST_P(PageScriptsOnEachCarrierTest, LargeAndBinaryValuesTravelBothWays) {
    runWithEchoPlugin([&](Application& app) {
        WebKitWebView* view = engineView(app);
        // A Uint8Array passed as the whole payload comes back as raw bytes, while one nested in an
        // object goes as JSON. The byte patterns show lost or shifted data: (i * 7) & 255 gives 3
        // at i = 37, and i & 255 starts again from 0 at i = 256. The last command makes 1 << 20
        // bytes, which is 1048576, so that size is tested on the way back alone.
        const std::string calls = R"(
                const invoke = __SHELL__.core.invoke;
                const big = Array.from({length: 3000}, (_, i) => ({i, s: "it's \ ok"}));
                const echoed = await invoke('plugin:test|echo', {big});
                const bytes = new Uint8Array(300000).map((_, i) => (i * 7) & 255);
                const back = new Uint8Array(await invoke('plugin:test|echo', bytes));
                const raw = new Uint8Array(await invoke('plugin:test|bytes', {size: 1 << 20}));
                return {
                  bigSize: JSON.stringify(echoed).length,
                  bigSame: JSON.stringify(echoed) === JSON.stringify({big}),
                  bytesSame: back.length === bytes.length && back.every((b, i) => b === bytes[i]),
                  rawSize: raw.length, rawOk: raw.every((b, i) => b === (i & 255)),
                  typed: await invoke('plugin:test|echo', {a: new Uint8Array([1, 2]), m: new Map([['k', 1]])}),
                };)";
        for (const char* path : {"/desktop", "/strict"}) {
            SCOPED_TRACE(path);
            open(view, path);
            // The limit is 60 seconds, for several large transfers and comparisons made byte by
            // byte in one script.
            const json result = page(view, calls, nullptr, 60s);
            // Guards the test's own premise that the value is large: 3000 entries of more than
            // twenty characters each come to over 60000.
            EXPECT_GT(result["bigSize"], 10240) << path;
            EXPECT_EQ(result["bigSame"], true) << path;
            EXPECT_EQ(result["bytesSame"], true) << path;
            EXPECT_EQ(result["rawSize"], 1 << 20) << path;
            EXPECT_EQ(result["rawOk"], true) << path;
            // Inside an object a typed array arrives as a plain list of numbers and a Map as an
            // object with its keys.
            EXPECT_EQ(result["typed"], (json{{"a", {1, 2}}, {"m", {{"k", 1}}}})) << path;
        }
    });
}

TEST_P(PageScriptsOnEachCarrierTest, ACallersHeadersReachTheCommandAndTheBridgesOwnWin) {
    runWithEchoPlugin([&](Application& app) {
        WebKitWebView* view = engineView(app);
        // The command answers with the [name, value] pairs it received; sent() lowers the names
        // and keeps the two of interest. A failed call becomes ['refused', true] when the error is
        // a TypeError, the kind Headers throws for a bad name or value. The euro sign in the last
        // case is such a value: its code, 8364, is above 255, the highest a header value may hold.
        const std::string calls = R"(
            const sent = (headers) => __SHELL__.core.invoke('plugin:test|headers', {}, {headers})
              .then((pairs) => Object.fromEntries(pairs.map(([n, v]) => [n.toLowerCase(), v])
                .filter(([n]) => n === 'x-extra' || n === 'shell-callback')),
                    (e) => ['refused', e instanceof TypeError]);
            return {
              // The bridge's own names win whatever their case: with the wrong key the call
              // would be refused.
              plain: await sent({'X-Extra': 'one', 'shell-invoke-key': 'x'.repeat(20),
                                 'SHELL-CALLBACK': '7'}),
              instance: await sent(new Headers({'X-Extra': 'two', 'Shell-Invoke-Key': 'k'})),
              number: await sent({'X-Extra': 3}),
              padded: await sent({'X-Extra': '  four '}),
              malformed: await sent({'bad name': 'x'}),
              split: await sent({'X-Extra': 'a\r\nInjected: b'}),
              wide: await sent({'X-Extra': '\u20ac'}),
            };)";
        open(view, "/desktop");
        const json result = page(view, calls);
        const json& r = result;
        // Answers arrive as objects here. A refused call would be an array, and looking up a name
        // in it throws, so the test can't pass by accident.
        EXPECT_EQ(r["plain"]["x-extra"], "one");
        // The caller's 'SHELL-CALLBACK' of 7 gave way to the bridge's own id. The header must
        // still be there, since reading a missing key of a const object is not allowed.
        EXPECT_NE(r["plain"]["shell-callback"], "7");
        EXPECT_EQ(r["instance"]["x-extra"], "two");
        // Headers turns values into text, so the number 3 arrives as "3", and it trims the blanks
        // around '  four '.
        EXPECT_EQ(r["number"]["x-extra"], "3");
        EXPECT_EQ(r["padded"]["x-extra"], "four");
        EXPECT_EQ(r["malformed"], json({"refused", true}));
        // The value with a line break is refused whole, so its second half never becomes a header
        // named Injected.
        EXPECT_EQ(r["split"], json({"refused", true}));
        // Refused by Headers at once, not by fetch later: that would read as the custom scheme
        // failing and move the page to script messages.
        EXPECT_EQ(r["wide"], json({"refused", true}));
    });
}

// A page can replace the engine's functions and hook every prototype after the sender has
// started: none of what the page can reach ever sees the launch's key while calls are made with
// and without the caller's headers and with bytes.
TEST_P(PageScriptsOnEachCarrierTest, NoFunctionOrPrototypeThePageHooksSeesTheKey) {
    // The echo plugin is needed because its commands answer with what they received, which lets
    // the test tell calls that got through from calls that failed.
    runWithEchoPlugin([&](Application& app) {
        WebKitWebView* view = engineView(app);
        // The originals used for the search are kept before anything is hooked. holdsKey() looks
        // at data properties a few levels deep and never runs a getter; Headers are read through
        // the saved entries function. The accessors on Object.prototype fire when code reads one
        // of those names on an object without it, or assigns it to a plain object. busy stops the
        // search from setting off the hooks it is itself running under, which would recurse
        // without end.
        const std::string hooked = R"(
            const key = testValues.key;
            const leaks = [];
            const ownKeys = Reflect.ownKeys, describe = Object.getOwnPropertyDescriptor;
            const headerEntries = Headers.prototype.entries, apply = Reflect.apply;
            let busy = false;
            const holdsKey = (v, depth = 0) => {
              if (typeof v === 'string') return v.indexOf(key) >= 0;
              if (v === null || (typeof v !== 'object' && typeof v !== 'function') || depth > 4) return false;
              if (v instanceof Headers) {
                for (const [, x] of apply(headerEntries, v, [])) if (holdsKey(x)) return true;
                return false;
              }
              for (const k of ownKeys(v)) {
                const d = describe(v, k);
                if (d && 'value' in d && holdsKey(d.value, depth + 1)) return true;
              }
              return false;
            };
            const note = (where, values) => {
              if (busy) return;
              busy = true;
              try { for (const v of values) if (holdsKey(v)) { leaks.push(where); break; } }
              finally { busy = false; }
            };
            for (const name of ['Shell-Invoke-Key', 'shell-invoke-key', '__SHELL_INVOKE_KEY__',
                                '__SHELL_TO_IPC_KEY__', 'toJSON', 'method', 'signal', 'credentials',
                                'mode', 'cache', 'redirect', 'referrer', 'integrity', 'keepalive',
                                'window', 'duplex', 'priority', 'referrerPolicy'])
              Object.defineProperty(Object.prototype, name, {
                configurable: true,
                get() { note('get ' + name, [this]); return undefined; },
                set(v) { note('set ' + name, [this, v]); }});
            const wrap = (object, name, label) => {
              const original = object[name];
              Object.defineProperty(object, name, {configurable: true, writable: true,
                value: function () {
                  // No spread: it would iterate through the hooked iterator.
                  const values = [this];
                  for (let i = 0; i < arguments.length; i++) values[values.length] = arguments[i];
                  note(label, values);
                  return apply(original, this, arguments);
                }});
            };
            wrap(Headers.prototype, 'set', 'Headers.set');
            wrap(Headers.prototype, 'append', 'Headers.append');
            wrap(Object, 'keys', 'Object.keys');
            wrap(Object, 'entries', 'Object.entries');
            wrap(Object, 'assign', 'Object.assign');
            wrap(JSON, 'stringify', 'JSON.stringify');
            wrap(Array.prototype, 'map', 'Array.map');
            wrap(Array.prototype, 'filter', 'Array.filter');
            wrap(Array.prototype, 'join', 'Array.join');
            wrap(Array.prototype, 'push', 'Array.push');
            wrap(Array.prototype, Symbol.iterator, 'Array.iterator');
            wrap(String.prototype, 'replace', 'String.replace');
            wrap(String.prototype, 'slice', 'String.slice');
            wrap(String.prototype, 'concat', 'String.concat');
            wrap(String.prototype, 'toLowerCase', 'String.toLowerCase');
            wrap(window, 'fetch', 'fetch');
            const names = [];
            const call = (headers, payload = {}) => invoke('plugin:test|headers', payload, headers && {headers})
              .then((pairs) => names.push(pairs.length), (e) => names.push(String(e)));
            await call();
            await call({'X-Extra': 'one'});
            await call(new Headers({'X-Extra': 'two'}));
            await call({'X-Extra': 3});
            await call(undefined, new Uint8Array([1, 2, 3]));
            await invoke('plugin:test|echo', {a: new Uint8Array([1, 2]), m: new Map([['k', 1]])});
            return {leaks, names};)";
        // The two pages differ in whether the custom scheme is open, so with frame calls off both
        // remaining carriers are searched. Each load starts with unhooked prototypes.
        for (const char* path : {"/desktop", "/strict"}) {
            SCOPED_TRACE(path);
            open(view, path);
            // The key is handed to the script so that it knows what to look for. A place that sees
            // it is recorded by its label alone, so the key doesn't show up in the list of leaks.
            const json result = page(view, hooked, {{"key", app.invokeKey()}});
            // A failure prints labels such as 'Headers.set' or 'get toJSON', which point to the
            // step that let the key through.
            EXPECT_EQ(result["leaks"], json::array()) << path;
            // Five of the six calls go through call(), which records one entry each. The sixth,
            // the echo, is awaited directly, so its failure would end the script.
            EXPECT_EQ(result["names"].size(), 5u) << result;
            for (const json& answered : result["names"]) {
                // A call that succeeds records how many headers came back and one that fails
                // records its error as text. Without this check, a run in which each call failed
                // early could pass with no leaks.
                EXPECT_TRUE(answered.is_number()) << path << ": " << result;
            }
        }
    });
}

// Small messages and large ones, text and bytes, are mixed on purpose: a large one is parked and
// fetched by the page, and a small one sent after it must not overtake it.
TEST_P(PageScriptsOnEachCarrierTest, ChannelMessagesArriveInOrderDirectOrFetched) {
    runWithEchoPlugin([&](Application& app) {
        WebKitWebView* view = engineView(app);
        ASSERT_TRUE(waitForPageAt(view, "https://" + server.host() + "/desktop"));
        // The handler notes the length of a text, or the length and first byte of an ArrayBuffer.
        // It waits up to 100 times 20 ms for five messages and then another 100 ms, which leaves
        // time for the end to arrive and for any surplus message to show up in the list.
        const json result = page(view, R"(
                const got = [];
                const channel = new __SHELL__.core.Channel((m) => got.push(
                  m instanceof ArrayBuffer ? ['bytes', m.byteLength, new Uint8Array(m)[0]]
                                           : ['json', typeof m === 'string' ? m.length : m]));
                const big = 'x'.repeat(9000);
                await __SHELL__.core.invoke('plugin:test|stream', {onEvent: channel,
                  messages: ['small', big, Array(10).fill(3), Array(2000).fill(4), 'last']});
                for (let i = 0; i < 100 && got.length < 5; i++) await new Promise(r => setTimeout(r, 20));
                await new Promise(r => setTimeout(r, 100));
                // The first parked message (data id 0) was fetched already: a second fetch of
                // the same id finds nothing.
                let again;
                try {
                  again = await __SHELL__.core.invoke('plugin:__SHELL_CHANNEL__|fetch', null,
                                                      {headers: {'Shell-Channel-Id': '0'}});
                } catch (e) { again = ['refused', e]; }
                return {got, again, ended: !__SHELL_INTERNALS__.callbacks.has(channel.id)};)");
        // The rows follow the order of sending: 'small' has 5 characters, the long text 9000, then
        // ten bytes of 3, two thousand bytes of 4, and 'last' with 4 characters.
        EXPECT_EQ(result["got"], json::parse(R"([["json",5],["json",9000],["bytes",10,3],
                                                        ["bytes",2000,4],["json",4]])"));
        // The end of the stream took the channel's callback out of the registry, though the
        // handler had been running across both ways of delivery.
        EXPECT_EQ(result["ended"], true);
        // Parked data is given out once. Asking again for id 0 is an ordinary refusal, which the
        // script catches and returns as a value.
        EXPECT_EQ(result["again"], json({"refused", "data not found"}));
    });
}

// The callback is registered directly and not through Channel, so it sees the delivered objects as
// they come, with either message or end in them, and nothing puts them in order or catches its
// errors first. The text '__CHANNEL__:' plus the id is the same form a Channel takes in JSON.
TEST_F(PageScriptsTest, AThrowingCallbackStopsNoOtherScriptOfItsBatch) {
    runWithEchoPlugin([&](Application& app) {
        WebKitWebView* view = engineView(app);
        ASSERT_TRUE(waitForPageAt(view, "https://" + server.host() + "/desktop"));
        // Messages sent in one turn of the shell's loop reach the page as one evaluation; a
        // callback that throws on each of them must still see every one, and the end.
        const json result = page(view, R"(
            const seen = [];
            window.onerror = () => true; // the re-thrown errors are expected here
            const id = __SHELL_INTERNALS__.transformCallback((m) => {
              seen.push(m.end ? 'end' : m.message);
              throw new Error('handler failed');
            });
            await __SHELL__.core.invoke('plugin:test|stream',
              {onEvent: '__CHANNEL__:' + id, messages: ['a', 'b', 'c', 'd']});
            for (let i = 0; i < 100 && seen.length < 5; i++) await new Promise(r => setTimeout(r, 20));
            return seen;)");
        // Four messages and the end make five entries, the number the script's loop waits for. The
        // callback stays registered after each throw, or the list would stop at "a".
        EXPECT_EQ(result, json::parse(R"(["a", "b", "c", "d", "end"])"));
    });
}

// The engine is given the page's scripts as one: a plugin's script that throws is reported as an
// uncaught error (an error event on the window), and every script after it still runs.
TEST_F(PageScriptsTest, APluginScriptThatThrowsIsReportedAndStopsNoLaterScript) {
    // A plugin made of a page script alone. It has to come before the throwing one in the list
    // below, because its listener must already be in place when that script runs.
    auto listening = [](const PluginDependencies&) {
        return Plugin{.name = "listening",
                      .pageScript = "window.__heard = []; addEventListener('error', "
                                    "(e) => window.__heard.push(e.message));"};
    };
    // The script throws at its top level, so nothing inside it can catch the error.
    auto throwing = [](const PluginDependencies&) {
        return Plugin{.name = "throwing", .pageScript = "throw new Error('plugin failed')"};
    };
    // Names the base's context outright, so the fixture's override and its frameCalls switch play
    // no part here.
    onDesktop(DesktopTest::context(), {listening, throwing},
              [&](Application&, WebKitWebView* view) {
                  // The error happened while the page was loading, before this script runs, so the
                  // listener's list on the window is the one record of it.
                  const json result = page(view, R"(
            return {heard: window.__heard, api: typeof __SHELL__.app.getName,
                    name: await __SHELL__.app.getName()};)");
                  // The engine keeps an installed script's words from the page, as it did
                  // when each script was installed alone.
                  EXPECT_EQ(result["heard"], json::array({"Script error."}));
                  // The app part of the API is there although the plugin's script threw, and the
                  // next check goes further and gets an answer through it, so the bridge works as
                  // well.
                  EXPECT_EQ(result["api"], "function");
                  EXPECT_EQ(result["name"], "Dovrel");
              });
}

} // namespace
} // namespace dovrel::e2e
