// What the web view promises every page, proven in the engine: Tab stops at links as well as at
// form fields, and media starts by itself, without the user's gesture.
#include "tests/e2e/support/DesktopTest.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

// Two seconds of VP8 video with Opus sound (tests/e2e/media/make-clip.sh).
std::string clipBytes() {
    std::ifstream in(DOVREL_SOURCE_DIR "/tests/e2e/media/clip.webm", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WebViewDefaultsTest : public DesktopTest {
protected:
    WebViewDefaultsTest() {
        server.route("/media/clip.webm", [clip = clipBytes()](const ServedRequest&) {
            return ServedResponse{.contentType = "video/webm", .body = clip};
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

} // namespace
} // namespace dovrel::e2e
