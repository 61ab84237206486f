// The native path of one granted synchronous call, the access check alone, and reading a frame
// call's bytes.
#include "bridge/AccessRules.h"
#include "bridge/Dispatcher.h"
#include "bridge/ResourceStore.h"
#include "bridge/SchemeCarrier.h"
#include "commands/path/PathArithmetic.h"
#include "commands/path/PathPlugin.h"
#include "platform/FrameCall.h"
#include "platform/FrameMessage.h"
#include "platform/OsProfile.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "tests/support/TestPluginHost.h"

#include <benchmark/benchmark.h>

namespace {

using namespace dovrel;

// decode a scheme request -> key check -> classify -> grant -> route -> decode arguments ->
// run `normalize` -> the HTTP answer.
void GrantedSynchronousCall(benchmark::State& state) {
    // The dispatcher and the Shell-Invoke-Key header below get the same string, so the acceptsKey
    // callback compares equal keys on each pass.
    const std::string key = "0123456789abcdefghij";
    auto rules = AccessRules::forWebHost("dovrel.com").value();
    test::TestPluginHost environment(kLinuxProfile);
    environment.paths.home = "/home/ada";
    PluginList plugins;
    plugins.add(makePathPlugin(environment.dependencies()));
    HeadlessEventLoop& loop = environment.platform.eventLoop;
    // The dispatcher is declared after the rules, plugins and environment it is given, so it is
    // destroyed before them.
    Dispatcher dispatcher(key, *rules,
                          OriginClassifier(Url::parse("https://dovrel.com/desktop").value()),
                          plugins, environment.platform.tasks, [](std::string_view) {});
    const std::string body = R"({"path":"a/./b/../c/"})";
    // The path is percent-encoded: %3A is a colon and %7C a bar, so it names
    // plugin:path|normalize.
    const SchemeRequest request{"POST",
                                "ipc://localhost/plugin%3Apath%7Cnormalize",
                                {{"Content-Type", "application/json"},
                                 {"Shell-Invoke-Key", key},
                                 {"Origin", "https://dovrel.com"},
                                 {"Shell-Callback", "1"},
                                 {"Shell-Error", "2"}},
                                Bytes(body.begin(), body.end())};
    std::size_t answered = 0;
    std::size_t refused = 0;
    // Built once outside the loop, so passes after the first run with whatever earlier ones left
    // in it.
    UrlCache urls(16);
    for (auto _ : state) {
        auto received =
            receiveIpcRequest(request, environment.page, true, urls,
                              [&](std::string_view k) { return dispatcher.acceptsKey(k); });
        // std::get throws std::bad_variant_access if the request was answered instead of decoded,
        // so a rejected request stops the bench and is not timed.
        auto decoded = std::get<BridgeRequest>(std::move(received));
        decoded.mainFrame = MainFrameShows::LocalPage; // the product's page, shown in the main frame
        // This function never runs the event loop itself, so the check after the loop sees only
        // answers that arrived by then.
        dispatcher.dispatch(std::move(decoded),
                            BridgeResponder(loop,
                                            [&](BridgeResponse r) {
                                                refused += r.kind == BridgeResponse::Kind::Error;
                                                auto http = schemeAnswer(r);
                                                // Adding up body sizes also uses the result of
                                                // schemeAnswer, so the conversion to HTTP stays part
                                                // of the timed work.
                                                answered += http.body.size();
                                            }),
                            "main");
    }
    // answered holds bytes, not calls. A single refusal is enough to void the run, since an error
    // answer also has a body and would otherwise pass for work done.
    if (answered == 0 || refused != 0) {
        state.SkipWithError("the call was not answered, or refused");
    }
}
BENCHMARK(GrantedSynchronousCall);

void ResolveRemoteGrant(benchmark::State& state) {
    auto rules = AccessRules::forWebHost("dovrel.com").value();
    // The rules are made for dovrel.com but the origin is its www subdomain, so the check has to
    // deal with a host that is not identical.
    const CallOrigin origin{CallOrigin::Kind::Remote, Url::parse("https://www.dovrel.com").value()};
    for (auto _ : state) {
        auto grants = rules->resolve("plugin:window|title", "main", "main", origin);
        benchmark::DoNotOptimize(grants);
    }
}
BENCHMARK(ResolveRemoteGrant);

// A frame call's bytes as the page's sender writes them, read back into its request.
void DecodeFrameCall(benchmark::State& state) {
    // Must equal the Shell-Invoke-Key value spelled out in the header list below, because
    // decodeFrameCall is handed this one.
    const std::string key = "0123456789abcdefghij";
    // Encoded once, outside the loop, so only the decoding is timed.
    const std::string bytes = encodeFrameCall(
        "https://dovrel.com", "ipc://localhost/plugin%3Aapp%7Cname",
        R"([["Content-Type","application/json"],["Shell-Callback","3141592653"],)"
        R"(["Shell-Error","2718281828"],["Shell-Invoke-Key","0123456789abcdefghij"]])",
        "{}");
    for (auto _ : state) {
        auto call = decodeFrameCall(bytes, key);
        if (!call) {
            // SkipWithError only marks the run as failed and does not leave the loop body, hence
            // the break.
            state.SkipWithError(call.error().description.c_str());
            break;
        }
        benchmark::DoNotOptimize(call);
    }
}
BENCHMARK(DecodeFrameCall);

} // namespace
