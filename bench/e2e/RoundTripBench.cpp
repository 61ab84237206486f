// End-to-end bridge bench: the real application in a real window, a local page, and round trips
// per second of invoke('plugin:app|name') sequentially and with 100 calls in flight, against raw
// baselines measured in the same run and page: a custom-scheme handler that answers at once
// without any bridge logic, and a raw script message answered by one evaluated script. Also the
// throughput of 1 MiB binary answers and of a 1 MiB binary argument echoed back, and channels
// from native code to the page: a 10 MiB binary stream in 64 KiB messages against raw fetches of
// the same chunks, and 10 000 small JSON messages against raw evaluated scripts; and
// window|inner_size, a command run on the worker pool that reads the window on the UI thread,
// against app|name. By default the page calls through the frames' call function (the default
// path); with --without-frame-calls, by the custom scheme and, under a policy that refuses it,
// by script messages. Run under a display:
//   tests/e2e/with-display.sh build/bench/dovrel_e2e_bench [--without-frame-calls]
//   (or `make bench`, which runs both)
#include "app/AppContext.h"
#include "app/Startup.h"
#include "platform/FrameMessage.h"
#include "platform/gtk/GLibOwners.h"
#include "platform/gtk/GtkNativeWebView.h"
#include "platform/gtk/GtkPlatform.h"
#include "tests/e2e/support/Desktop.h"
#include "tests/e2e/support/Page.h"
#include "tests/support/EchoPlugin.h"
#include "tests/support/FakeProcessControl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>
#include <webkit2/webkit2.h>

namespace {

using namespace dovrel;
using namespace dovrel::e2e;
using nlohmann::json;

// An odd number, so median() returns a true middle value: 7 / 2 gives index 3, with three values
// on either side.
constexpr int kRounds = 7;
// The host is the one main passes to buildAppContextFor, so change the two together. Names under
// .invalid are reserved and never resolve; the page's HTML comes from loadHtml, not from the
// network.
constexpr const char* kOrigin = "https://bench.invalid/desktop";

// Shared with the page script as CHUNK, so both sides of the binary channel row move equal pieces:
// 10 MiB / 64 KiB makes 160 messages against 160 fetches.
constexpr int kChunk = 64 * 1024;

// The raw custom-scheme baseline: answers at once, "Dovrel" as JSON, 1 MiB or 64 KiB of bytes
// (whatever the request carried).
void answerRaw(WebKitURISchemeRequest* request, gpointer) {
    // The bodies are static because the memory stream below does not copy its data and gets no
    // destroy function: WebKit may still be reading after this handler has returned. They are also
    // built only once, so later answers pay nothing for making them.
    static const std::string name = "\"Dovrel\"";
    static const std::string megabyte(1 << 20, 'x');
    static const std::string chunk(kChunk, 'x');
    const char* path = webkit_uri_scheme_request_get_path(request);
    const bool chunked = g_str_has_suffix(path, "/chunk");
    const bool bytes = chunked || g_str_has_suffix(path, "/bytes");
    const std::string& body = chunked ? chunk : bytes ? megabyte : name;
    GInputStream* stream =
        g_memory_input_stream_new_from_data(body.data(), gssize(body.size()), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(body.size()));
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    // The response takes ownership of the headers, so they are not released here, unlike the
    // response and the stream, whose references this function still holds.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_response_set_content_type(response, bytes ? "application/octet-stream"
                                                                : "application/json");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// The raw script-message baseline: one evaluated script answers each message. "flood:<n>" asks
// for n evaluated scripts, each handing the page one small JSON object.
void answerRawMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
    // The string is newly allocated and belongs to this function. Both branches free it, each only
    // after its last read.
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    if (g_str_has_prefix(text, "flood:")) {
        // Skips the six characters of "flood:", so "flood:10000" gives 10000. Without digits atoi
        // returns 0 and no script is sent.
        const int count = std::atoi(text + 6);
        g_free(text);
        for (int n = 0; n < count; ++n) {
            const std::string script = "window.__rawChannel({\"seq\":" + std::to_string(n) + "})";
            // A length of -1 means the script ends at its null byte. With no callback nothing
            // waits for a result; the page itself counts the calls it gets and stops its clock at
            // the last one.
            webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
        }
        return;
    }
    // The message is pasted in without quotes, so the posted string 17 becomes
    // window.__rawAnswer(17, "Dovrel"). The page keys its pending map by number, and a Map does
    // not treat "17" and 17 as the same key, so quoting it here would leave the call unanswered.
    const std::string script = std::string("window.__rawAnswer(") + text + ", \"Dovrel\")";
    g_free(text);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// The raw user-message baseline, the primitive under frame calls: a "rawbench.call" from the
// bench's extension (bench/extensions) answered at once, as the shell answers (the reply's name
// says how the body reads), with a body made for the answer as a command makes one: "Dovrel" as
// JSON for app|name, 1 MiB for test|bytes, the request's body for test|echo.
gboolean answerRawUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer) {
    // FALSE lets the signal go on to other handlers; TRUE, returned below, says the message was
    // taken.
    if (std::string_view(webkit_user_message_get_name(message)) != "rawbench.call") {
        return FALSE;
    }
    GVariant* parameters = webkit_user_message_get_parameters(message);
    gsize size = 0;
    // Elements of size 1, so size is a byte count. The pointer is borrowed from the message's
    // parameters, and the views cut from it below (rest, url, body) hold only while the message
    // lives.
    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(parameters, &size, 1));
    // The origin, the URL and the headers, each with its length, then the body.
    std::string_view rest(bytes, size);
    std::string_view url;
    // Each pass cuts one field off the front. Field 1, the URL, is kept; the origin and headers
    // are only stepped over. After the third pass rest is exactly the request body, which the echo
    // answer relies on.
    for (int field = 0; field < 3; ++field) {
        auto split = splitWithLength(rest);
        if (!split) {
            return TRUE;
        }
        if (field == 1) {
            url = split->first;
        }
        rest = split->rest;
    }
    static const std::string megabyte(1 << 20, 'x');
    // The URL is still percent-encoded, so the bar before the command name is matched as %7C: a
    // call of plugin:test|echo ends in %7Cecho.
    const std::string_view body = url.ends_with("%7Cecho")    ? rest
                                  : url.ends_with("%7Cbytes") ? std::string_view(megabyte)
                                                              : std::string_view("\"Dovrel\"");
    // The name carries the success flag and the body's kind. The page's rawCall runs JSON.parse
    // only on a JSON answer and takes bytes as they come, so the kind must fit the body chosen
    // above.
    const std::string name = frameAnswerName(
        {true, url.ends_with("%7Cname") ? FrameAnswerKind::Json : FrameAnswerKind::Bytes});
    // The bytes are copied into a new string for each answer, so the reply does not depend on the
    // request's memory, and the raw side pays for a fresh body per call. The reply is created with
    // a floating reference, which sending consumes.
    webkit_user_message_send_reply(
        message, webkit_user_message_new(name.c_str(), gtk::byteStringOf(std::string(body))));
    return TRUE;
}

// The keys of the returned object are the names report() looks up, so rename them on both sides.
// Rates are calls divided by milliseconds / 1000: a sequential run of 2000 calls is 100 blocks of
// 20 for each side, a concurrent one 20 blocks of 100, and 2000 calls in 500 ms give 4000 per
// second. window.fetch is replaced only while invoke starts and is put back before anything is
// awaited, so the bridge must pick up fetch synchronously for that row to mean anything. Message
// mode returns only the four sequential and concurrent figures.
const char* kMeasure = R"(
  const {mode: MODE, key: KEY, chunk: CHUNK, profile: PROFILE} = testValues;
  const invoke = __SHELL__.core.invoke;
  const pending = new Map();
  // The split rows send the bridge's fetches to the raw handler; every other call sees the
  // engine's own fetch.
  const pageFetch = window.fetch;
  const redirectingFetch = (url, init) => pageFetch(String(url).replace(/^ipc:/, 'rawbench:'), init);
  let next = 0;
  window.__rawAnswer = (id, value) => { pending.get(id)(value); pending.delete(id); };
  // The request the bridge sends for invoke('plugin:app|name'), written out by hand.
  const rawRequest = (scheme, key) =>
    fetch(scheme + '://localhost/plugin%3Aapp%7Cname', {method: 'POST', body: '{}',
          headers: {'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2',
                    'Shell-Invoke-Key': key}})
      .then(r => r.json());
  // The request a frame call sends, to the raw user-message handler.
  const rawHeaders = (type) => JSON.stringify([['Content-Type', type], ['Shell-Callback', '1'],
                                               ['Shell-Error', '2'], ['Shell-Invoke-Key', KEY]]);
  const jsonHeaders = rawHeaders('application/json');
  const bytesHeaders = rawHeaders('application/octet-stream');
  const rawCall = (command, body) => new Promise((resolve, reject) =>
    __rawUserMessageCall('ipc://localhost/' + encodeURIComponent(command),
                         typeof body === 'string' ? jsonHeaders : bytesHeaders, body,
                         (ok, value, json) => {
                           const read = json ? JSON.parse(value) : value;
                           ok ? resolve(read) : reject(read);
                         }));
  const kinds = {
    bridge: () => invoke('plugin:app|name'),
    // The same request as the bridge sends, to a handler without bridge logic.
    rawScheme: () => rawRequest('rawbench', 'k'.repeat(20)),
    // The gap split in two: the bridge's page code against the raw handler (its fetches are sent
    // to the raw scheme, whose answer lacks the bridge's headers, so the call settles as an
    // error), and the raw page code against the bridge's handler (the same request, with the key).
    bridgePageRawHandler: () => {
      window.fetch = redirectingFetch;
      const call = invoke('plugin:app|name').catch(() => {});
      window.fetch = pageFetch;
      return call;
    },
    rawPageBridgeHandler: () => rawRequest('ipc', KEY),
    rawUserMessage: () => rawCall('plugin:app|name', '{}'),
    // The raw page code through the shell's own call function, to the bridge's handler.
    rawPageBridgeFrameCall: () => new Promise((resolve, reject) =>
      __SHELL_IPC_CALL__('ipc://localhost/plugin%3Aapp%7Cname', jsonHeaders, '{}',
                         (ok, value, json) => {
                           const read = json ? JSON.parse(value) : value;
                           ok ? resolve(read) : reject(read);
                         })),
    rawMessage: () => new Promise(resolve => {
      const id = next++;
      pending.set(id, resolve);
      window.webkit.messageHandlers.rawbench.postMessage(String(id));
    }),
  };
  // The bridge and the raw baseline take turns in blocks, so that both see the same
  // conditions; each side's rate counts only its own blocks.
  async function alternating(block, bridge, raw, blocks) {
    const elapsed = [0, 0];
    for (let b = 0; b < blocks; b++) {
      for (const [side, call] of [[0, bridge], [1, raw]]) {
        const t0 = performance.now();
        await block(call);
        elapsed[side] += performance.now() - t0;
      }
    }
    return elapsed;
  }
  async function sequential(bridge, raw, n) {
    const block = async (call) => { for (let i = 0; i < 20; i++) await call(); };
    const [b, r] = await alternating(block, bridge, raw, n / 20);
    return [n / (b / 1000), n / (r / 1000)];
  }
  async function concurrent(bridge, raw, total) {
    const block = (call) => Promise.all(Array.from({length: 100}, () => call()));
    const [b, r] = await alternating(block, bridge, raw, total / 100);
    return [total / (b / 1000), total / (r / 1000)];
  }
  // MiB/s of 1 MiB answers, the two sides in turns of five calls.
  async function megabytes(bridge, raw, n) {
    const block = async (call) => {
      for (let i = 0; i < 5; i++) {
        const buffer = await call();
        if (buffer.byteLength !== (1 << 20)) throw new Error('short answer');
      }
    };
    const [b, r] = await alternating(block, bridge, raw, n / 5);
    return [n / (b / 1000), n / (r / 1000)];
  }
  // For a profiler: one row's bridge side (or with "raw-" its raw user-message side) for 20 s.
  if (PROFILE) {
    const argument = new Uint8Array(1 << 20).map((_, i) => i & 255);
    const [side, row] = PROFILE.startsWith('raw-') ? ['raw', PROFILE.slice(4)] : ['bridge', PROFILE];
    const calls = {
      bridge: {call: kinds.bridge, bytes: () => invoke('plugin:test|bytes', {size: 1 << 20}),
               argument: () => invoke('plugin:test|echo', argument),
               innerSize: () => invoke('plugin:window|inner_size')},
      raw: {call: kinds.rawUserMessage,
            bytes: () => rawCall('plugin:test|bytes', JSON.stringify({size: 1 << 20})),
            argument: () => rawCall('plugin:test|echo', argument)},
    }[side];
    const blocks = {
      sequential: async () => { for (let i = 0; i < 20; i++) await calls.call(); },
      concurrent: () => Promise.all(Array.from({length: 100}, () => calls.call())),
      bytes: async () => { for (let i = 0; i < 5; i++) await calls.bytes(); },
      argument: async () => { for (let i = 0; i < 5; i++) await calls.argument(); },
      innerSize: () => Promise.all(Array.from({length: 100}, () => calls.innerSize())),
    };
    const until = performance.now() + 20000;
    let done = 0;
    while (performance.now() < until) { await blocks[row](); done++; }
    return {blocks: done};
  }
  // The default path is measured against the faster raw baseline, the script message.
  const raw = MODE === 'scheme' ? kinds.rawScheme : kinds.rawMessage;
  // Warm up until the engine has compiled both paths in its optimising tiers: the bridge's path
  // is longer and takes more calls to get there. The figures are the steady state.
  for (let i = 0; i < 2000; i++) { await kinds.bridge(); await raw(); }
  const result = {};
  [result.bridgeSequential, result.rawSequential] = await sequential(kinds.bridge, raw, 2000);
  [result.bridgeConcurrent, result.rawConcurrent] = await concurrent(kinds.bridge, raw, 2000);
  if (MODE === 'frame') {
    // Against the frame calls' own primitive.
    for (let i = 0; i < 2000; i++) await kinds.rawUserMessage();
    [result.bridgeSequentialUM, result.rawSequentialUM] =
        await sequential(kinds.bridge, kinds.rawUserMessage, 2000);
    [result.bridgeConcurrentUM, result.rawConcurrentUM] =
        await concurrent(kinds.bridge, kinds.rawUserMessage, 2000);
    [result.splitHandlerSequentialUM, result.splitBaselineSequentialUM] =
        await sequential(kinds.rawPageBridgeFrameCall, kinds.rawUserMessage, 2000);
    [result.splitHandlerConcurrentUM, result.splitBaselineConcurrentUM] =
        await concurrent(kinds.rawPageBridgeFrameCall, kinds.rawUserMessage, 2000);
  }
  if (MODE !== 'message') {
    // A command run on the worker pool that reads the window on the UI thread, against one
    // answered on the UI thread at once.
    const innerSize = () => invoke('plugin:window|inner_size');
    for (let i = 0; i < 2000; i++) await innerSize();
    [result.innerSizeSequential, result.nameSequential] =
        await sequential(innerSize, kinds.bridge, 2000);
    [result.innerSizeConcurrent, result.nameConcurrent] =
        await concurrent(innerSize, kinds.bridge, 2000);
    if (MODE === 'scheme') {
      [result.splitBridgePage, result.splitRawHandler] =
          await sequential(kinds.bridgePageRawHandler, raw, 2000);
      [result.splitRawPage, result.splitRawBaseline] =
          await sequential(kinds.rawPageBridgeHandler, raw, 2000);
    }
    const bytesCall = () => invoke('plugin:test|bytes', {size: 1 << 20});
    [result.bridgeMiB, result.rawMiB] = await megabytes(
      bytesCall, () => fetch('rawbench://localhost/bytes').then(r => r.arrayBuffer()), 20);
    // A 1 MiB binary argument, echoed back: the raw side sends the same bytes to the raw handler,
    // which answers 1 MiB.
    const argument = new Uint8Array(1 << 20).map((_, i) => i & 255);
    const echoCall = () => invoke('plugin:test|echo', argument);
    [result.bridgeArgumentMiB, result.rawArgumentMiB] = await megabytes(
      echoCall, () => fetch('rawbench://localhost/bytes', {method: 'POST', body: argument})
                        .then(r => r.arrayBuffer()), 20);
    if (MODE === 'frame') {
      [result.bridgeMiBUM, result.rawMiBUM] = await megabytes(
        bytesCall, () => rawCall('plugin:test|bytes', JSON.stringify({size: 1 << 20})), 20);
      [result.bridgeArgumentMiBUM, result.rawArgumentMiBUM] = await megabytes(
        echoCall, () => rawCall('plugin:test|echo', argument), 20);
    }
    // Channels: seconds until every message has arrived.
    const seconds = (t0) => (performance.now() - t0) / 1000;
    const stream = (count, binary) => new Promise((resolve, reject) => {
      const t0 = performance.now();
      let got = 0;
      const channel = new __SHELL__.core.Channel(() => { if (++got === count) resolve(seconds(t0)); });
      invoke('plugin:test|flood', {onEvent: channel, count, size: CHUNK, binary}).catch(reject);
    });
    const chunks = 10 * 1024 * 1024 / CHUNK;
    result.channelMiB = 10 / await stream(chunks, true);
    let t0 = performance.now();
    await Promise.all(Array.from({length: chunks},
                                 () => fetch('rawbench://localhost/chunk').then(r => r.arrayBuffer())));
    result.rawChunksMiB = 10 / seconds(t0);
    result.channelJson = 10000 / await stream(10000, false);
    result.rawJson = 10000 / await new Promise(resolve => {
      const t0 = performance.now();
      let got = 0;
      window.__rawChannel = () => { if (++got === 10000) resolve(seconds(t0)); };
      window.webkit.messageHandlers.rawbench.postMessage('flood:10000');
    });
  }
  return result;
)";

// Takes a copy, because sorting the caller's list would break the round order that report() pairs
// by. The list must not be empty. With an even count the upper middle is returned: four values
// give index 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One row: the medians of both sides, and the median and range of the per-round ratios (each
// round's two sides ran alternately on the same page, so its ratio is free of the drift between
// rounds).
void report(const char* carrier, const std::map<std::string, std::vector<double>>& samples,
            const char* bridgeKey, const char* rawKey, const char* what) {
    // at() throws if a measure is missing, so a row may be printed only for a mode whose page
    // script returned both keys.
    const std::vector<double>& bridge = samples.at(bridgeKey);
    const std::vector<double>& raw = samples.at(rawKey);
    std::vector<double> ratios;
    // Index n is round n on both sides, as main appends one value per measure and round. Dividing
    // across rounds would bring back the drift the ratio is meant to cancel.
    for (std::size_t round = 0; round < bridge.size() && round < raw.size(); ++round) {
        // Both values are rates, so above 1 the left side was faster: 9000 against 10000 calls per
        // second gives 0.90.
        ratios.push_back(bridge[round] / raw[round]);
    }
    // The range must not be empty, so at least one round has to be complete. main reports only
    // after the rounds have succeeded.
    const auto [low, high] = std::ranges::minmax(ratios);
    // The printed ratio is the median of the ratios, not the ratio of the two medians, and the
    // columns need not agree. With bridge 8, 9, 10 and raw 10, 12, 10 the medians are 9 and 10,
    // yet the ratios 0.80, 0.75 and 1.00 have the median 0.80.
    std::printf("| %-14s | %-26s | %12.0f | %12.0f | %5.2f | %4.2f-%4.2f |\n", carrier, what,
                median(bridge), median(raw), median(ratios), low, high);
}

// The rows every carrier that carries bytes has: binary answers and arguments, channels, and a
// pool command against a UI-thread one.
void reportBytesAndChannels(const char* carrier,
                            const std::map<std::string, std::vector<double>>& samples) {
    // The page script fills the keys used here only outside message mode; with the message samples
    // the lookup in report() would throw.
    report(carrier, samples, "bridgeMiB", "rawMiB", "1 MiB binary answers");
    report(carrier, samples, "bridgeArgumentMiB", "rawArgumentMiB", "1 MiB binary argument");
    // The two sides differ in shape: one invoke streams 160 channel messages, while the raw side
    // starts 160 fetches together and waits for the last.
    report(carrier, samples, "channelMiB", "rawChunksMiB", "channel: 10 MiB binary");
    report(carrier, samples, "channelJson", "rawJson", "channel: 10 000 small JSON");
    std::printf("\nA pool command against a UI-thread one, both through the bridge: "
                "\"bridge\" is window|inner_size, \"raw\" is app|name\n\n");
    // Here the raw column holds bridge calls too, so the ratio shows what the trip through the
    // worker pool costs, not what the bridge costs.
    report(carrier, samples, "innerSizeSequential", "nameSequential", "inner_size: sequential");
    report(carrier, samples, "innerSizeConcurrent", "nameConcurrent", "inner_size: 100 in flight");
}

// Fits only the samples of frame mode, the one mode in which the page script records the keys
// ending in UM.
void reportCarrier(const char* carrier, const std::map<std::string, std::vector<double>>& samples) {
    std::printf("\n\"raw\": the raw user message from the bench's extension, answered at once\n\n");
    report(carrier, samples, "bridgeSequentialUM", "rawSequentialUM", "sequential calls");
    report(carrier, samples, "bridgeConcurrentUM", "rawConcurrentUM", "100 in flight");
    // Both sides use hand-written page code, and only the native end differs. What this ratio
    // loses is the handler's share; the further loss in the full rows above comes from the
    // bridge's page code.
    report(carrier, samples, "splitHandlerSequentialUM", "splitBaselineSequentialUM",
           "split: bridge handler, seq.");
    report(carrier, samples, "splitHandlerConcurrentUM", "splitBaselineConcurrentUM",
           "split: bridge handler, 100");
    report(carrier, samples, "bridgeMiBUM", "rawMiBUM", "1 MiB binary answers");
    report(carrier, samples, "bridgeArgumentMiBUM", "rawArgumentMiBUM", "1 MiB binary argument");
    std::printf("\n\"raw\": the raw script message\n\n");
    // In frame mode the page script takes the script message as its general raw side, so these
    // keys have another baseline than the UM ones above.
    report(carrier, samples, "bridgeSequential", "rawSequential", "sequential calls");
    report(carrier, samples, "bridgeConcurrent", "rawConcurrent", "100 in flight");
    std::printf("\n\"raw\" above: the raw script message; below: the raw custom scheme (bytes) "
                "and evaluated scripts (JSON messages)\n\n");
    reportBytesAndChannels(carrier, samples);
}

} // namespace

int main(int argc, char** argv) {
    // Only the first argument is looked at and it must match exactly; otherwise frame calls stay
    // on.
    const bool frameCalls = !(argc > 1 && std::string_view(argv[1]) == "--without-frame-calls");
    // DOVREL_BENCH_PROFILE=<row> (sequential, concurrent, bytes, argument, innerSize; "raw-" in
    // front for the raw user message's side) runs that row alone for 20 s, for a profiler.
    const char* profile = std::getenv("DOVREL_BENCH_PROFILE");
    // The environment refers to this object and to the GTK platform, so both are declared before
    // it and outlive it.
    test::FakeProcessControl process;
    GtkPlatform gtk;
    StartupEnvironment env{.platform = gtk.platform(), .process = process};
    // frameCalls is captured by value, and the setting is applied to the context before the
    // application receives it. If building fails, the error is passed on untouched.
    env.buildContext = [frameCalls]() -> Result<AppContext> {
        auto context = buildAppContextFor("bench.invalid", "", test::echoPluginCommands());
        if (context) {
            context->setFrameCalls(frameCalls);
        }
        return context;
    };
    env.extraPlugins.push_back(test::makeEchoPlugin);
    // Starts as failure, and only the paths that printed results set it to 0. A missing view, a
    // failed round or a startup that never reaches onBuilt therefore ends with 1.
    int status = 1;
    env.onBuilt = [&](Application& app) {
        // The measurement is handed to the event loop instead of being run inside onBuilt, and
        // spinUntil then waits for the Ready state before the web view is looked up.
        gtk.eventLoop.post([&] {
            spinUntil([&] { return app.state() == AppState::Ready; });
            // The cast gives null both for a missing view and for one of another type, so the
            // single check below covers the two cases.
            auto* native = dynamic_cast<GtkNativeWebView*>(app.webview("main"));
            WebKitWebView* view = native != nullptr ? native->view() : nullptr;
            if (view == nullptr) {
                std::fprintf(stderr, "bench: no web view\n");
                app.quit();
                return;
            }
            WebKitWebContext* context = webkit_web_view_get_context(view);
            // Registered once, on the context of the view that every round reloads, and before the
            // first loadHtml, so the scheme exists when a page script first fetches from it.
            webkit_web_context_register_uri_scheme(context, "rawbench", answerRaw, nullptr,
                                                   nullptr);
            WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
            // The page has an https origin. Without this its fetches to the scheme would count as
            // insecure content in a secure page, and without the next call the scheme could not
            // take cross-origin requests.
            webkit_security_manager_register_uri_scheme_as_secure(security, "rawbench");
            webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "rawbench");
            // After the shell's handler, which leaves other messages alone.
            g_signal_connect(view, "user-message-received", G_CALLBACK(answerRawUserMessage),
                             nullptr);
            WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(view);
            // This creates window.webkit.messageHandlers.rawbench in the page. The detail of the
            // signal connected next must be the same name. The pages that post to it are loaded
            // only later, so no message comes before the connection.
            webkit_user_content_manager_register_script_message_handler(ucm, "rawbench");
            // The view travels as user data, and answerRawMessage casts it back to evaluate its
            // answers in the page that asked.
            g_signal_connect(ucm, "script-message-received::rawbench", G_CALLBACK(answerRawMessage),
                             view);

            // Mode, then measure, then one value per round in round order, which report() depends
            // on for its pairing.
            std::map<std::string, std::map<std::string, std::vector<double>>> samples;
            bool ok = true;
            const std::vector<std::string> modes =
                frameCalls ? std::vector<std::string>{"frame"}
                           : std::vector<std::string>{"scheme", "message"};
            for (const std::string& mode : modes) {
                // The script-message page refuses the custom scheme, so the bridge falls back.
                const std::string page =
                    mode != "message"
                        ? "<p>bench</p>"
                        : "<meta http-equiv=Content-Security-Policy content=\"connect-src 'self'\">"
                          "<p>bench</p>";
                // A profiling run needs a single round, as it gives a block count and no ratios.
                // The test of ok also keeps the second mode from starting after the first has
                // failed.
                for (int round = 0; round < (profile != nullptr ? 1 : kRounds) && ok; ++round) {
                    // Each round loads the page anew, so no script state carries over, and the
                    // page script repeats its warm-up each time.
                    if (!loadHtml(view, page, kOrigin)) {
                        ok = false;
                        break;
                    }
                    // The values become testValues in the script. The key is the running
                    // application's own, needed by the rows where hand-written page code calls the
                    // bridge's handler. The 600 s limit has to cover a whole round, or the 20 s of
                    // a profiling run.
                    auto result =
                        evaluate(view,
                                 withTestValues({{"mode", mode},
                                                 {"key", app.invokeKey()},
                                                 {"chunk", kChunk},
                                                 {"profile", profile != nullptr ? profile : ""}},
                                                kMeasure),
                                 600s);
                    // One failed round discards the whole run: rounds already collected are not
                    // reported, and the exit status stays 1.
                    if (!result) {
                        std::fprintf(stderr, "bench: %s\n", result.error().description.c_str());
                        ok = false;
                        break;
                    }
                    // The returned object may hold only numbers, since get throws on a string or
                    // null. A new measure in the script is collected here without further change,
                    // but is printed only if a report() call names it.
                    for (const auto& [key, value] : result->items()) {
                        samples[mode][key].push_back(value.get<double>());
                    }
                }
            }
            if (ok && profile != nullptr) {
                // The string made by std::to_string is a temporary that lives to the end of this
                // full expression, so its c_str() stays valid for the printf call.
                std::printf("profiled %s: %s blocks\n", profile,
                            samples.begin()->second["blocks"].empty()
                                ? "?"
                                : std::to_string(samples.begin()->second["blocks"][0]).c_str());
                status = 0;
            } else if (ok) {
                std::printf("\nBridge round trips, median of %d rounds (per second; MiB/s); "
                            "ratio: median and range of the rounds' ratios\n\n",
                            kRounds);
                std::printf("| %-14s | %-26s | %12s | %12s | %5s | %9s |\n", "carrier", "measure",
                            "bridge", "raw", "ratio", "of rounds");
                // Each run of dashes is its column's width plus the two spaces around the cell: 14
                // + 2 = 16, 26 + 2 = 28, and so on to 9 + 2 = 11. A width changed in report() has
                // to change in the header and here as well.
                std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(16, '-').c_str(),
                            std::string(28, '-').c_str(), std::string(14, '-').c_str(),
                            std::string(14, '-').c_str(), std::string(7, '-').c_str(),
                            std::string(11, '-').c_str());
                // This run holds samples for frame mode only, so it must return before the scheme
                // and message rows below, whose keys would be missing. It quits by itself because
                // the return skips the call at the end.
                if (frameCalls) {
                    reportCarrier("frame call", samples["frame"]);
                    status = 0;
                    app.quit();
                    return;
                }
                report("custom scheme", samples["scheme"], "bridgeSequential", "rawSequential",
                       "sequential calls");
                report("custom scheme", samples["scheme"], "bridgeConcurrent", "rawConcurrent",
                       "100 in flight");
                // This row and the next each put one end of the bridge against the same raw
                // baseline, so their ratios can be set beside the full sequential row to see which
                // end costs more.
                report("custom scheme", samples["scheme"], "splitBridgePage", "splitRawHandler",
                       "split: bridge page only");
                report("custom scheme", samples["scheme"], "splitRawPage", "splitRawBaseline",
                       "split: bridge handler only");
                reportBytesAndChannels("custom scheme", samples["scheme"]);
                std::printf("\n");
                // Only the call rates are printed for this carrier, because its page script skips
                // the byte, channel and pool measurements.
                report("script message", samples["message"], "bridgeSequential", "rawSequential",
                       "sequential calls");
                report("script message", samples["message"], "bridgeConcurrent", "rawConcurrent",
                       "100 in flight");
                status = 0;
            }
            // Reached after success and after a failed round alike. Without it the application
            // would go on running and runApplication would not return.
            app.quit();
        });
    };
    // The lambdas above hold references to locals of main, which is sound because they run while
    // this call is still active. status is read only after it returns.
    runApplication(env);
    return status;
}
