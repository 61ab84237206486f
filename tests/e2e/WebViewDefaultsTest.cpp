// What the web view promises every page, proven in the engine: Tab stops at links as well as at
// form fields, and media starts by itself, without the user's gesture.
#include "platform/gtk/GtkVideoDecoders.h"
#include "tests/e2e/support/DesktopTest.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

// Two seconds of VP8 video with Opus sound (clip.webm), or of H.264 with AAC (clip.mp4), made by
// tests/e2e/media/make-clip.sh.
std::string clipBytes(const char* name = "clip.webm") {
    std::ifstream in(std::string(DOVREL_SOURCE_DIR "/tests/e2e/media/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WebViewDefaultsTest : public DesktopTest {
protected:
    WebViewDefaultsTest() {
        server.route("/media/clip.webm", [clip = clipBytes()](const ServedRequest&) {
            return ServedResponse{.contentType = "video/webm", .body = clip};
        });
        server.route("/media/clip.mp4", [clip = clipBytes("clip.mp4")](const ServedRequest&) {
            return ServedResponse{.contentType = "video/mp4", .body = clip};
        });
    }
};

// Whether the clip plays: the element's state once it has played a little, or after five
// seconds without it.
constexpr std::string_view kPlayed = R"(
    const v = document.querySelector('video');
    for (let t = 0; t < 100 && !(v.currentTime > 0.2) && !v.error; t++)
      await new Promise((r) => setTimeout(r, 50));
    return {playing: !v.paused && v.currentTime > 0.2, error: v.error ? v.error.code : null};)";

TEST_F(WebViewDefaultsTest, TabReachesLinksAndMediaStartsWithoutAGesture) {
    struct Case {
        const char* name;
        std::string body;
        std::function<void()> user; // what the user does, if anything
        std::string_view result;    // page code: what the page saw
        json expected;
    };
    const Case cases[] = {
        {"Tab moves through links as well as fields",
         R"(<a id=first href=#one>one</a> <input id=field> <a id=second href=#two>two</a>
            <script>
              window.stops = [];
              addEventListener('focusin', (e) => stops.push(e.target.id));
            </script>)",
         [] {
             typeKeys({"Tab", "Tab", "Tab"});
         },
         R"(for (let t = 0; t < 100 && stops.length < 3; t++)
              await new Promise((r) => setTimeout(r, 50));
            return stops;)",
         {"first", "field", "second"}},
        // No user input comes before either clip: no gesture has been given.
        {"a muted clip plays by itself",
         "<video muted autoplay src=/media/clip.webm></video>",
         nullptr,
         kPlayed,
         {{"playing", true}, {"error", nullptr}}},
        // The test desktop runs no sound server; the clip plays all the same (GStreamer's
        // automatic sink finds no device and the playback clock still runs). Under the engine's
        // default policy, which lets only silent media start by itself, it stayed paused.
        {"a clip with sound plays by itself",
         "<video autoplay src=/media/clip.webm></video>",
         nullptr,
         kPlayed,
         {{"playing", true}, {"error", nullptr}}},
    };
    onDesktop([&](Application&, WebKitWebView* view) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(loadHtml(view, "<!doctype html>" + c.body, address("/desktop?case")));
            if (c.user) {
                c.user();
            }
            EXPECT_EQ(page(view, c.result), c.expected);
        }
    });
}

// H.264 video with AAC sound, the most common kind a web page serves, plays through a <video>
// element and through Media Source Extensions: the decoders the package recommends are there.
TEST_F(WebViewDefaultsTest, H264AndAacPlayInAVideoElementAndThroughMediaSource) {
    onDesktop([&](Application&, WebKitWebView* view) {
        ASSERT_TRUE(loadHtml(view, "<!doctype html><body>", address("/desktop?video")));
        const json r = page(view, R"(
            const type = 'video/mp4; codecs="avc1.42E01E, mp4a.40.2"';
            const played = async (v) => {
              v.muted = true;
              document.body.append(v);
              v.play().catch(() => {});
              for (let t = 0; t < 200 && !(v.currentTime > 0.2) && !v.error; t++)
                await new Promise((r) => setTimeout(r, 50));
              return v.error ? 'error ' + v.error.code : v.currentTime > 0.2;
            };
            const element = document.createElement('video');
            const canPlay = element.canPlayType(type);
            element.src = '/media/clip.mp4';
            const byElement = await played(element);
            const bytes = await (await fetch('/media/clip.mp4')).arrayBuffer();
            const source = new MediaSource();
            const throughSource = document.createElement('video');
            throughSource.src = URL.createObjectURL(source);
            await new Promise((r) => source.addEventListener('sourceopen', r, {once: true}));
            const buffer = source.addSourceBuffer(type);
            buffer.appendBuffer(bytes);
            await new Promise((r) => buffer.addEventListener('updateend', r, {once: true}));
            source.endOfStream();
            return {canPlay, supported: MediaSource.isTypeSupported(type), byElement,
                    bySource: await played(throughSource),
                    hls: ['application/vnd.apple.mpegurl', 'application/x-mpegURL',
                          'application/vnd.apple.mpegurl; codecs="avc1.42E01E, mp4a.40.2"']
                           .map((t) => element.canPlayType(t))};)",
                            nullptr, 30s);
        // The engine plays no HLS natively, decoders or not: a page that checks canPlayType for
        // it takes its Media Source path, which plays; the user agent names Safari, so a page
        // that assumes native HLS from the name alone gets a video that does not play.
        EXPECT_EQ(r, json({{"canPlay", "probably"},
                           {"supported", true},
                           {"byElement", true},
                           {"bySource", true},
                           {"hls", {"", "", ""}}}));
    });
}

// Without an H.264 decoder (GStreamer is shown no plugins) the program says which package
// brings one.
TEST_F(WebViewDefaultsTest, WithoutAnH264DecoderTheProgramSaysWhichPackageBringsOne) {
    ChildProcess app({"env", "GST_PLUGIN_SYSTEM_PATH=" + runDirectory() + "/none",
                      "GST_REGISTRY=" + runDirectory() + "/empty-registry.bin", DOVREL_E2E_APP,
                      "--host", server.host(), "--certificate", server.certificatePath()});
    ASSERT_TRUE(askedForItsPage(app, server)) << app.stderrText();
    EXPECT_TRUE(spinUntil([&] {
        return app.stderrText().find(std::string(kNoH264DecoderLine) + "\n") != std::string::npos;
    })) << app.stderrText();
    EXPECT_EQ(closeWindowOf(app), 0) << app.stderrText();
}

} // namespace
} // namespace dovrel::e2e
