// The main window and its web view on the real desktop: placement, size limits, the start
// page, page code at a chosen origin, and an unreachable start page.
#include "tests/e2e/support/DesktopTest.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {
namespace {

int displayScale() {
    const char* scale = std::getenv("GDK_SCALE");
    return scale != nullptr ? std::atoi(scale) : 1;
}

// The window as the X server has it once it stops changing, or nothing after a while.
std::optional<WindowGeometry> settledWindow(const std::function<bool(const WindowGeometry&)>& ok) {
    std::optional<WindowGeometry> seen;
    spinUntil(
        [&] {
            seen = findWindow("Dovrel");
            return seen && ok(*seen);
        },
        10s);
    return seen;
}

class MainWindowTest : public DesktopTest {
protected:
    MainWindowTest()
        : DesktopTest("<!doctype html><title>Remote title</title>"
                      "<script>document.title = 'Changed by the page'</script><p>desktop</p>") {}
    AppContext contextFor(const std::string& host) const {
        return buildAppContextFor(host, server.certificatePem()).value();
    }
};

TEST_F(MainWindowTest, IsCentredInTheWorkAreaWithItsContentSize) {
    const int s = displayScale();
    // A 1920 x 1080 screen without panels: (W - w) / 2 and (H - h) / 2 in physical pixels, so at
    // scale 2 the 2560 x 1680 window is larger than the screen and its offset is negative.
    const WindowGeometry expected = s == 1 ? WindowGeometry{"", 320, 120, 1280, 840}
                                           : WindowGeometry{"", -320, -300, 2560, 1680};
    onDesktop(
        contextFor(server.host()),
        [&](Application&, WebKitWebView*) {
            auto window = settledWindow([&](const WindowGeometry& g) {
                return g.width == expected.width && g.x == expected.x && g.y == expected.y;
            });
            ASSERT_TRUE(window) << "no visible window titled Dovrel";
            EXPECT_EQ(window->x, expected.x);
            EXPECT_EQ(window->y, expected.y);
            EXPECT_EQ(window->width, expected.width);
            EXPECT_EQ(window->height, expected.height);
        },
        StartWhen::ViewMade);
}

TEST_F(MainWindowTest, RefusesAContentAreaSmallerThanTheMinimum) {
    const int s = displayScale();
    onDesktop(
        contextFor(server.host()),
        [&](Application& app, WebKitWebView*) {
            auto window = settledWindow([](const WindowGeometry&) { return true; });
            ASSERT_TRUE(window);
            ASSERT_EQ(runCommand({"xdotool", "windowsize", window->id, "500", "400"}).status, 0);
            auto resized =
                settledWindow([&](const WindowGeometry& g) { return g.width != window->width; });
            ASSERT_TRUE(resized);
            EXPECT_EQ(resized->width, 1024 * s);
            EXPECT_EQ(resized->height, 700 * s);
            // The shell reads the same size back once GTK has seen the change.
            const PhysicalSize minimum{std::uint32_t(1024 * s), std::uint32_t(700 * s)};
            spinUntil([&] { return app.window("main")->innerSize() == minimum; }, 5s);
            EXPECT_EQ(app.window("main")->innerSize(), minimum);
        },
        StartWhen::ViewMade);
}

TEST_F(MainWindowTest, LoadsTheDesktopPageAndKeepsItsOwnTitle) {
    onDesktop(
        contextFor(server.host()),
        [&](Application& app, WebKitWebView* view) {
            ASSERT_TRUE(spinUntil([&] { return !server.requests().empty(); }));
            EXPECT_EQ(server.requests().front().path, "/desktop");
            ASSERT_TRUE(waitForPageAt(view, "https://" + server.host() + "/desktop"));
            const json shown = page(view, "return {href: location.href, title: document.title}");
            EXPECT_EQ(shown["href"], "https://" + server.host() + "/desktop");
            EXPECT_EQ(shown["title"], "Changed by the page");
            // Nothing must follow: a title the page set would have reached the window.
            spinFor(300ms);
            EXPECT_EQ(app.window("main")->title(), "Dovrel");
            EXPECT_TRUE(findWindow("Dovrel")); // the window manager sees the same title
        },
        StartWhen::ViewMade);
}

TEST_F(MainWindowTest, TrustsTheDevelopmentCertificateForTheWebHostOnly) {
    onDesktop(
        contextFor(server.host()),
        [&](Application&, WebKitWebView* view) {
            ASSERT_TRUE(waitForPageAt(view, "https://" + server.host() + "/desktop"));
            const std::size_t served = server.requests().size();

            // The same server and certificate under another name of the same machine: the engine
            // refuses the certificate there (reported as a TLS failure, or as a failed load).
            struct Outcome {
                bool tls = false;
                bool failed = false;
            } outcome;
            const gulong tls =
                g_signal_connect(view, "load-failed-with-tls-errors",
                                 G_CALLBACK(+[](WebKitWebView*, char*, GTlsCertificate*,
                                                GTlsCertificateFlags, gpointer data) -> gboolean {
                                     static_cast<Outcome*>(data)->tls = true;
                                     return FALSE;
                                 }),
                                 &outcome);
            const gulong failed =
                g_signal_connect(view, "load-failed",
                                 G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*,
                                                gpointer data) -> gboolean {
                                     static_cast<Outcome*>(data)->failed = true;
                                     return FALSE;
                                 }),
                                 &outcome);
            const std::string port = server.host().substr(server.host().find(':'));
            webkit_web_view_load_uri(view, ("https://127.0.0.1" + port + "/desktop").c_str());
            EXPECT_TRUE(spinUntil([&] { return outcome.tls || outcome.failed; }, 30s));
            g_signal_handler_disconnect(view, tls);
            g_signal_handler_disconnect(view, failed);
            EXPECT_EQ(server.requests().size(), served);
        },
        StartWhen::ViewMade);
}

TEST_F(MainWindowTest, EvaluatesPageCodeAtAChosenOrigin) {
    onDesktop(
        contextFor(server.host()),
        [&](Application&, WebKitWebView* view) {
            ASSERT_TRUE(loadHtml(view, "<p>hello</p>", "https://www.dovrel.com/desktop"));
            auto result =
                evaluate(view, "return {origin: location.origin,"
                               " sum: await new Promise(r => setTimeout(() => r(1 + 2)))}");
            ASSERT_TRUE(result) << result.error().description;
            EXPECT_EQ(*result, (nlohmann::json{{"origin", "https://www.dovrel.com"}, {"sum", 3}}));

            auto thrown = evaluate(view, "throw new Error('boom')");
            ASSERT_FALSE(thrown);
            EXPECT_NE(thrown.error().description.find("boom"), std::string::npos);
        },
        StartWhen::ViewMade);
}

TEST_F(MainWindowTest, StaysOpenAndResponsiveWhenTheStartPageCannotLoad) {
    // Port 1 on the loopback: nothing listens, the load fails at once.
    onDesktop(
        contextFor("localhost:1"),
        [&](Application& app, WebKitWebView* view) {
            ASSERT_TRUE(waitForLoad(view));
            // Nothing must follow: a program that ends on the failed load would be gone.
            spinFor(500ms);
            EXPECT_NE(app.window("main"), nullptr);
            EXPECT_TRUE(findWindow("Dovrel"));
            const json answer = page(view, "return 6 * 7");
            EXPECT_EQ(answer, 42);
        },
        StartWhen::ViewMade);
    EXPECT_FALSE(harness.process.abortMessage);
}

} // namespace
} // namespace dovrel::e2e
