// Plugin commands called by a page in the real engine, through the global page API.
#include "tests/e2e/support/DesktopTest.h"

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <optional>
#include <regex>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

// Page code also finds `current`, the page's own window.
class CommandsTest : public DesktopTest {
protected:
    // Appended, not assigned, so whatever the base class put in the preamble stays ahead of this
    // line, which needs `shell` to exist already. Snippets run later through page() use `current`
    // as well without declaring it.
    CommandsTest() { preamble += "const current = shell.window.getCurrentWindow();"; }
};

// Pixels must come back byte for byte, and a length other than width * height * 4 must be refused
// with an error that states both counts.
TEST_F(CommandsTest, ImagePixelsRoundTripAndOnlyExactLengthsMakeAnImage) {
    // The icon's pattern makes misplaced data visible: i * 7 alone repeats every 256 bytes, so i
    // >> 12 adds one for every 4096 bytes. Byte 0 is 0 and byte 4096 is 1, where i * 7 alone would
    // give 0 for both. The comparison runs in the page, so only a boolean crosses back instead of
    // 16 MiB of JSON.
    onDesktop(R"(
            const {Image} = shell.image;
            const image = await Image.new(new Uint8Array([1, 2, 3, 4, 250, 251, 252, 253]), 1, 2);
            // A 2048 x 2048 icon: 16 MiB of pixels, every byte checked on the way back.
            const side = 2048;
            const pixels = new Uint8Array(side * side * 4);
            for (let i = 0; i < pixels.length; i++) pixels[i] = (i * 7 + (i >> 12)) & 255;
            const icon = await Image.new(pixels, side, side);
            const back = new Uint8Array(await icon.rgba());
            const iconSize = JSON.stringify(await icon.size());
            await icon.close();
            return {
              icon: {size: iconSize, same: back.length === pixels.length &&
                                           back.every((b, i) => b === pixels[i])},
              view: Array.from(await (await Image.new(
                  new Uint8Array([0, 0, 1, 2, 3, 4, 0]).subarray(2, 6), 1, 1)).rgba()),
              rid: typeof image.rid,
              size: JSON.stringify(await image.size()),
              rgba: Array.from(await image.rgba()),
              short: await settle(Image.new([1, 2, 3], 1, 1)),
              huge: await settle(invoke('plugin:image|new', {rgba: [], width: 4294967295,
                                                            height: 4294967295})),
              closed: await settle(image.close().then(() => image.size())),
              fromBytes: await settle(Image.fromBytes([137, 80])),
              fromPath: await settle(Image.fromPath('/etc/passwd')),
            };)",
              [&](const json& r, [[maybe_unused]] WebKitWebView* view) {
                  EXPECT_EQ(r["rid"], "number");
                  // Sizes are compared as the text the page made. A parsed nlohmann::json object
                  // sorts its keys, so only the text still shows that width comes before height.
                  EXPECT_EQ(r["icon"],
                            (json{{"size", R"({"width":2048,"height":2048})"}, {"same", true}}));
                  // The view covers bytes 2 to 5 of a 7-byte buffer. Sending the whole backing
                  // buffer instead of the view would give 7 bytes, starting with two zeros, and
                  // fail the length check for a 1x1 image.
                  EXPECT_EQ(r["view"], (json{1, 2, 3, 4}));
                  EXPECT_EQ(r["size"], R"({"width":1,"height":2})");
                  EXPECT_EQ(r["rgba"], (json{1, 2, 3, 4, 250, 251, 252, 253}));
                  EXPECT_EQ(
                      r["short"],
                      (json{{"error", "invalid RGBA data: a 1x1 image has 4 bytes, found 3"}}));
                  // The byte count needs more than 64 bits: 4294967295 squared still fits, but
                  // four times that does not. In 32-bit arithmetic the product would wrap round to
                  // 4, so the exact number in the message shows that nothing wrapped.
                  EXPECT_EQ(r["huge"], (json{{"error", "invalid RGBA data: a 4294967295x4294967295 "
                                                       "image has 73786976260478468100 bytes, "
                                                       "found 0"}}));
                  // The page closes the image only after reading its size and pixels, because an
                  // object literal evaluates its properties in source order; moving `closed` up
                  // would break those reads. The check for the key comes first since indexing a
                  // const json with a missing key is undefined.
                  ASSERT_TRUE(r["closed"].contains("error")) << r["closed"];
                  // Only the ending is compared, as the message also holds the resource id, which
                  // this test does not know in advance.
                  EXPECT_TRUE(r["closed"]["error"].get<std::string>().ends_with(" is invalid."));
                  // Both ways of loading an encoded image are refused, whether given bytes or a
                  // path. Only the part of the message that names the formats is compared.
                  for (const char* name : {"fromBytes", "fromPath"}) {
                      ASSERT_TRUE(r[name].contains("error")) << r[name];
                      EXPECT_NE(r[name]["error"].get<std::string>().find("ICO or PNG"),
                                std::string::npos);
                  }
              });
}

// The id is kept in sessionStorage because that survives a reload of the same tab, while the
// page's variables do not. The new document can then ask for a resource that the old one created.
TEST_F(CommandsTest, AReloadedPageStartsWithAnEmptyResourceStore) {
    onDesktop(R"(
            const image = await shell.image.Image.new([9, 9, 9, 9], 1, 1);
            sessionStorage.setItem('rid', String(image.rid));
            return JSON.stringify(await image.size());)",
              [&](const json& before, WebKitWebView* view) {
                  // Shows that the id was good before the reload; without this, the error below
                  // could come from an image that never existed.
                  EXPECT_EQ(before, R"({"width":1,"height":1})");
                  webkit_web_view_reload(view);
                  // The old document is also complete and also has `__SHELL__`, so those two
                  // conditions alone could hold before the reload has begun. The navigation type
                  // becomes 'reload' only in the new document.
                  ASSERT_TRUE(waitUntilPage(
                      view, "performance.getEntriesByType('navigation')[0].type === 'reload' && "
                            "document.readyState === 'complete' && !!window.__SHELL__"));
                  // Building an Image from a bare number creates nothing in the store; the wrapper
                  // just carries the old id, and size() is what looks it up.
                  json after = page(view, R"(
                      const rid = Number(sessionStorage.getItem('rid'));
                      return {rid, size: await settle(new shell.image.Image(rid).size())};)");
                  // The expected text is built from the id the page read back, so an id of 7
                  // expects "The resource id 7 is invalid."
                  EXPECT_EQ(
                      after["size"],
                      (json{{"error", "The resource id " + after["rid"].dump() + " is invalid."}}));
              });
}

// Polls `read` (page code giving a value) until it equals `want`; true when it did.
constexpr const char* kUntil = R"(
    const until = async (read, want) => {
      for (let i = 0; i < 100; i++) {
        if (await read() === want) return true;
        await new Promise((r) => setTimeout(r, 50));
      }
      return false;
    };
)";

// Queries are checked against two outside sources, the X server for geometry and GTK for the
// scale, so that a wrong answer cannot agree with itself.
TEST_F(CommandsTest, WindowCommandsReadTheRealWindowAndToggleMaximize) {
    // First the readings, compared with what the X server says while nothing moves; then the
    // toggle, whose effects arrive from the window manager in their own time.
    onDesktop(R"(
            const inner = await current.innerSize();
            const position = await current.innerPosition();
            const outer = await current.outerSize();
            return {
              title: await current.title(),
              empty: await new shell.window.Window('', {skip: true}).title(),
              missing: await settle(new shell.window.Window('other', {skip: true}).title()),
              all: (await shell.window.getAllWindows()).map((w) => w.label),
              inner: [inner.type, inner.width, inner.height],
              position: [position.x, position.y],
              outerCovers: outer.width >= inner.width && outer.height >= inner.height,
              scale: await current.scaleFactor(),
              states: await Promise.all([current.isDecorated(), current.isResizable(),
                                         current.isMaximizable(), current.isMinimizable(),
                                         current.isClosable(), current.isVisible(),
                                         current.isEnabled(), current.isFullscreen(),
                                         current.isMinimized(), current.isAlwaysOnTop()]),
              theme: await current.theme(),
              monitors: JSON.stringify(await invoke('plugin:window|available_monitors')),
              currentMonitor: (await shell.window.currentMonitor()) !== null,
            };)",
              [&](const json& r, WebKitWebView* view) {
                  EXPECT_EQ(r["title"], "Dovrel");
                  // An empty label answers for the page's own window, while an unknown label such
                  // as 'other' is an error.
                  EXPECT_EQ(r["empty"], "Dovrel");
                  EXPECT_EQ(r["missing"], (json{{"error", "window not found"}}));
                  // Braces round a single string make a one-element array here, not a string,
                  // which matches the page's list of labels.
                  EXPECT_EQ(r["all"], (json{"main"}));
                  // The content area as the X server reports it, in physical pixels.
                  auto window = findWindow("Dovrel");
                  ASSERT_TRUE(window);
                  EXPECT_EQ(r["inner"], (json{"Physical", window->width, window->height}));
                  EXPECT_EQ(r["position"], (json{window->x, window->y}));
                  EXPECT_EQ(r["outerCovers"], true);
                  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view));
                  EXPECT_EQ(r["scale"], double(scale));
                  // The values are matched by position with the page's Promise.all list:
                  // decorated, resizable, maximizable, minimizable, closable, visible and enabled
                  // are true; fullscreen, minimized and always-on-top are false. A query added to
                  // one list must go in the same place in the other.
                  EXPECT_EQ(r["states"],
                            (json{true, true, true, true, true, true, true, false, false, false}));
                  // The theme follows the desktop's settings, so either value is accepted, but
                  // nothing else.
                  EXPECT_TRUE(r["theme"] == "light" || r["theme"] == "dark") << r["theme"];
                  // Xvfb's one screen, 1920 x 1080 physical pixels; openbox reserves nothing.
                  const json screen = {{"x", 0}, {"y", 0}};
                  const json screenSize = {{"width", 1920}, {"height", 1080}};
                  // Parsed before comparing, so key order does not matter here; the test with two
                  // monitors checks the order.
                  EXPECT_EQ(json::parse(r["monitors"].get<std::string>()),
                            (json{{{"name", "screen"},
                                   {"size", screenSize},
                                   {"position", screen},
                                   {"workArea", {{"position", screen}, {"size", screenSize}}},
                                   {"scaleFactor", double(scale)}}}));
                  EXPECT_EQ(r["currentMonitor"], true);

                  // Each page() call is a script of its own, so `until` has to be sent along with
                  // it. It polls up to 100 times, 50 ms apart, which leaves the window manager
                  // about five seconds for a change.
                  const json toggles = page(view, std::string(kUntil) + R"(
                      const maximized = () => current.isMaximized();
                      const first = await maximized();
                      await current.toggleMaximize();
                      const toggled = await until(maximized, !first);
                      await current.toggleMaximize();
                      const back = await until(maximized, first);
                      // Two toggles in a row, before the window manager has answered the first:
                      // each toggles, so the window ends as it was.
                      await Promise.all([current.toggleMaximize(), current.toggleMaximize()]);
                      await new Promise((r) => setTimeout(r, 1500));
                      return {first, toggled, back, twice: await maximized()};)");
                  // The sequence must start from a restored window, since the later expectations
                  // are written for that case.
                  EXPECT_EQ(toggles["first"], false);
                  EXPECT_EQ(toggles["toggled"], true)
                      << "the window manager did not maximize the window";
                  EXPECT_EQ(toggles["back"], true)
                      << "the window manager did not restore the window";
                  // The page waits a fixed 1.5 s here instead of polling: the wanted state equals
                  // the starting one, so a poll could succeed before either toggle had taken
                  // effect. If both toggles had acted on the same old state, both would have asked
                  // to maximize and this would be true.
                  EXPECT_EQ(toggles["twice"], false) << "two toggles maximized the window";
              });
}

// The listeners are awaited before the window is touched, so no event can slip past them. They
// store into `window.seen`, a global, because later page() calls run in other scripts and could
// not reach a local array.
TEST_F(CommandsTest, TheWindowsEventHelpersDeliverRealResizesAndMoves) {
    onDesktop(
        R"(
            window.seen = [];
            const record = (kind) => (e) => window.seen.push([kind, e.payload.type, e.payload]);
            await current.onResized(record('resized'));
            await current.onMoved(record('moved'));
            return true;)",
        [&](const json&, WebKitWebView* view) {
            auto window = findWindow("Dovrel");
            ASSERT_TRUE(window);
            // The new size differs in both directions, which guarantees a change to report even if
            // the window manager rounds it a little.
            ASSERT_EQ(runCommand({"xdotool", "windowsize", window->id,
                                  std::to_string(window->width + 100),
                                  std::to_string(window->height + 50)})
                          .status,
                      0);
            // The size the X server settles on (the window manager may adjust it), then the
            // page's last report, which must be that size.
            std::optional<WindowGeometry> resized;
            // `resized` is declared outside the lambda and captured by reference, so the geometry
            // that ended the wait is the one compared below. The window may be missing from a
            // lookup for a moment, hence the test of the optional before its width is read.
            ASSERT_TRUE(spinUntil([&] {
                resized = findWindow("Dovrel");
                return resized && resized->width != window->width;
            }));
            // Filtering by kind matters because a resize may come with move events, and the last
            // entry of the whole list could then be a move.
            const std::string last = "window.seen.filter(([kind]) => kind === 'resized').at(-1)";
            // A resize can arrive in several reports, so the wait is for the last one to reach the
            // final width. Until the first report `at(-1)` is undefined; `?.` turns that into a
            // false comparison instead of an exception.
            ASSERT_TRUE(
                waitUntilPage(view, last + "?.[2].width === " + std::to_string(resized->width)));
            const json seen = page(view, "return " + last + ";");
            // "Physical" appears twice because `record` stores the payload's type on its own and
            // then the payload, whose JSON form also contains its type.
            EXPECT_EQ(seen, (json{"resized",
                                  "Physical",
                                  {{"type", "Physical"},
                                   {"width", resized->width},
                                   {"height", resized->height}}}));
            // Moved only after the resize has been checked, so the two kinds of event are provoked
            // one at a time.
            ASSERT_EQ(runCommand({"xdotool", "windowmove", window->id, "40", "60"}).status, 0);
            ASSERT_TRUE(waitUntilPage(view, "window.seen.some(([kind]) => kind === 'moved')"));
            // Index 1 is the payload's type. The coordinates are not compared.
            json moved = page(view, R"(
                      return window.seen.filter(([kind]) => kind === 'moved').at(-1)[1];)");
            EXPECT_EQ(moved, "Physical");
        });
}

// Real pointer input from the X server is used, so the presses pass through GTK and the web engine
// and carry the engine's own click count, which events dispatched by a script would not show.
TEST_F(CommandsTest, ADoubleClickOnADragRegionMaximizesTheWindow) {
    onDesktop(R"(
            document.body.innerHTML =
              '<div data-shell-drag-region style="position:fixed;inset:0"><button>b</button></div>';
            window.pressed = [];
            document.addEventListener('mousedown', (e) => window.pressed.push(e.detail), true);
            return current.isMaximized();)",
              [&](const json& maximized, WebKitWebView* view) {
                  // A double click toggles, so on a window already maximized it would restore it
                  // and the last expectation would mean nothing.
                  ASSERT_EQ(maximized, false);
                  auto window = findWindow("Dovrel");
                  ASSERT_TRUE(window);
                  // Away from the button in the top-left corner.
                  runCommand({"xdotool", "mousemove", std::to_string(window->x + window->width / 2),
                              std::to_string(window->y + window->height / 2)});
                  spinFor(100ms); // the move reaches GTK before the clicks, as a hand's would
                  // The two clicks are 60 ms apart, close enough to count as one double click.
                  runCommand({"xdotool", "click", "--repeat", "2", "--delay", "60", "1"});
                  // The page's listener runs in the capture phase, so it records a press even if a
                  // handler further down stops the event. Waiting for both presses separates input
                  // that never arrived from a region that did not react.
                  ASSERT_TRUE(waitUntilPage(view, "window.pressed.length === 2"))
                      << "the page did not see the two presses";
                  json after = page(view, std::string(kUntil) + R"(
                      return {pressed: window.pressed,
                              maximized: await until(() => current.isMaximized(), true)};)");
                  // `detail` is the click count: 1 then 2 means that the engine joined the presses
                  // into a double click. Two separate clicks would give 1 and 1.
                  EXPECT_EQ(after["pressed"], (json{1, 2}));
                  EXPECT_EQ(after["maximized"], true);
              });
}

// Two monitors side by side (the fixture's --two-monitors display), then apart, and the window
// between them.
TEST_F(CommandsTest, MonitorsAreTheWindowSystemsAndAWindowOffThemHasNone) {
    // The points probe the edges of the area covered by both monitors, 2560 x 1024 pixels. `shape`
    // passes null through, so a lookup that finds no monitor does not throw in the page.
    onDesktop(R"(
            const shape = (m) => m && [m.position.x, m.position.y, m.size.width, m.size.height];
            const all = await invoke('plugin:window|available_monitors');
            return {
              all: all.map((m) => [m.position.x, m.position.y, m.size.width, m.size.height]),
              first: all[0],
              left: shape(await shell.window.monitorFromPoint(100, 100)),
              right: shape(await shell.window.monitorFromPoint(2559.5, 1023)),
              none: await shell.window.monitorFromPoint(2560, 500),
              below: await shell.window.monitorFromPoint(100, 1024),
              noY: await settle(invoke('plugin:window|monitor_from_point', {x: 1})),
              primary: shape(await shell.window.primaryMonitor()),
            };)",
              [&](const json& r, WebKitWebView* view) {
                  // The order of the list matters as well: index 0 is the left monitor, and
                  // further down index 1 is the one that is moved.
                  EXPECT_EQ(r["all"], (json{{0, 0, 1280, 1024}, {1280, 0, 1280, 1024}}));
                  const json& first = r["first"];
                  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view));
                  EXPECT_EQ(first["scaleFactor"], double(scale));
                  EXPECT_EQ(first["name"], "DUMMY0");
                  EXPECT_EQ(r["left"], (json{0, 0, 1280, 1024}));
                  // A monitor covers its left and top edges but not its right and bottom ones. x =
                  // 2559.5 is still inside 1280 + 1280, so a fractional point must not be rounded
                  // up to 2560, which lies on no monitor.
                  EXPECT_EQ(r["right"], (json{1280, 0, 1280, 1024}));
                  EXPECT_TRUE(r["none"].is_null()) << r["none"];
                  EXPECT_TRUE(r["below"].is_null()) << r["below"];
                  // Called through the bare bridge, since monitorFromPoint would send both
                  // coordinates. x is valid, so the error must name y.
                  EXPECT_EQ(r["noY"],
                            (json{{"error", "invalid args `y` for command `monitor_from_point`: "
                                            "command monitor_from_point missing required key y"}}));
                  EXPECT_EQ(r["primary"], (json{0, 0, 1280, 1024}));

                  // Key order is read in the page with Object.keys, because nlohmann::json sorts
                  // keys and would hide it.
                  json order = page(view, R"(
                      const m = await invoke('plugin:window|current_monitor');
                      return [Object.keys(m).join(), Object.keys(m.workArea).join(),
                              Object.keys(m.size).join(), Object.keys(m.position).join()];)");
                  // The order is not uniform: a monitor lists size before position, its work area
                  // position before size.
                  EXPECT_EQ(order, (json{"name,size,position,workArea,scaleFactor", "position,size",
                                         "width,height", "x,y"}));

                  // The second monitor moves far to the right: a point of the X screen between
                  // the two lies on no monitor (GDK itself would answer the nearest one).
                  ASSERT_EQ(runCommand({"xrandr", "--fb", "5280x1024", "--output", "DUMMY1",
                                        "--pos", "4000x0"})
                                .status,
                            0);
                  // GDK learns of the new layout through events, so the page polls until the
                  // second monitor reports x = 4000. The gap then runs from 1280 to 3999: x = 2000
                  // falls in it, and x = 4000 is the first column of the moved monitor.
                  const json gap = page(view, std::string(kUntil) + R"(
                      const moved = await until(async () =>
                          (await shell.window.availableMonitors())[1].position.x, 4000);
                      return {moved, gap: await shell.window.monitorFromPoint(2000, 100),
                              right: (await shell.window.monitorFromPoint(4000, 0)).name};)");
                  ASSERT_EQ(gap["moved"], true) << "GDK did not see the monitor move";
                  EXPECT_TRUE(gap["gap"].is_null()) << gap;
                  EXPECT_EQ(gap["right"], "DUMMY1");

                  // A window on no monitor. Openbox keeps part of every window on some monitor
                  // however it is moved, so the window manager is ended first; the window then
                  // goes where it is told.
                  const char* wm = std::getenv("DOVREL_E2E_WM_PID");
                  // The process id comes from the environment. It must be checked first, as
                  // std::atoi must not be given a null pointer.
                  ASSERT_NE(wm, nullptr);
                  // This test does not start the window manager again, so nothing that needs one,
                  // such as maximizing, can follow on this display.
                  ASSERT_EQ(kill(std::atoi(wm), SIGTERM), 0);
                  // kill() only sends the signal. wmctrl -m fails once no window manager answers,
                  // and until then a move could still be corrected by openbox.
                  ASSERT_TRUE(spinUntil([] {
                      return runCommand({"wmctrl", "-m"}).status != 0;
                  })) << "the window manager did not end";
                  GtkWindow* toplevel = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
                  // GTK takes logical pixels while the page reports physical ones, hence the
                  // division: at scale 2 the call gets 700, which the page sees as 1400. The page
                  // waits for exactly 1400, so the division must leave no remainder. That x lies
                  // right of the first monitor's edge at 1280 and in the gap before 4000.
                  gtk_window_move(toplevel, 1400 / scale, 100 / scale);
                  json off = page(view, std::string(kUntil) + R"(
                      const moved = await until(async () =>
                          (await current.outerPosition()).x, 1400);
                      return {moved, monitor: await shell.window.currentMonitor(),
                              outer: JSON.stringify([await current.outerPosition(),
                                                     await current.outerSize()])};)");
                  // Must hold before the monitor is looked at: a window still at its old place
                  // would be on the first monitor. The whole reply is printed, so a failure shows
                  // where the window went.
                  ASSERT_EQ(off["moved"], true) << off;
                  EXPECT_TRUE(off["monitor"].is_null()) << off;
              });
}

// Under a Wayland compositor (the fixture's --wayland display, one output, no seat): GTK knows
// the window's size, scale and output, but neither where the window is on the screen nor where
// the pointer is; positions answer the origin and no move is ever reported.
TEST_F(CommandsTest, OnWaylandQueriesAnswerWhatTheCompositorTells) {
    // Doubles as the check that the right display is in use: without the variable the test stops
    // here instead of failing on each reading.
    const char* outputScale = std::getenv("DOVREL_E2E_OUTPUT_SCALE");
    ASSERT_NE(outputScale, nullptr) << "not under the fixture's Wayland display";
    onDesktop(R"(
            window.seen = [];
            await current.onResized((e) => window.seen.push(['resized', e.payload]));
            await current.onMoved((e) => window.seen.push(['moved', e.payload]));
            const inner = await current.innerSize();
            return {
              inner: [inner.width, inner.height],
              positions: JSON.stringify([await current.innerPosition(),
                                         await current.outerPosition()]),
              scale: await current.scaleFactor(),
              monitors: await invoke('plugin:window|available_monitors'),
              current: await shell.window.currentMonitor(),
              primary: await shell.window.primaryMonitor(),
              atPoint: await shell.window.monitorFromPoint(100, 100),
              offScreen: await shell.window.monitorFromPoint(5000, 5000),
              cursor: await settle(shell.window.cursorPosition()),
            };)",
              [&](const json& r, WebKitWebView* view) {
                  // Read as a double, so a fractional scale is kept as well.
                  const double scale = std::atof(outputScale);
                  // On an X11 display the expectations below would be the wrong ones, so the
                  // backend itself is checked.
                  EXPECT_TRUE(GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(view))));
                  // The window's content size (without the decorations GTK draws itself on
                  // Wayland) in the output's pixels.
                  int width = 0;
                  int height = 0;
                  // The size GTK gives is in logical pixels, so it is multiplied by the scale: 800
                  // x 600 at scale 2 would be 1600 x 1200 for the page.
                  gtk_window_get_size(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))), &width,
                                      &height);
                  // The products are doubles and the page's numbers may be integers;
                  // nlohmann::json compares them by value, so 1600 equals 1600.0.
                  EXPECT_EQ(r["inner"], (json{width * scale, height * scale}));
                  EXPECT_EQ(r["positions"], R"([{"x":0,"y":0},{"x":0,"y":0}])");
                  EXPECT_EQ(r["scale"], scale);
                  // The one output, 1920 x 1080 physical pixels whatever its scale; the work
                  // area is the whole output (no protocol tells panels' room).
                  const json origin = {{"x", 0}, {"y", 0}};
                  const json size = {{"width", 1920}, {"height", 1080}};
                  // A const json array must not be indexed out of range, so the count is settled
                  // before element 0 is used.
                  ASSERT_EQ(r["monitors"].size(), 1u) << r["monitors"];
                  const json& output = r["monitors"][0];
                  EXPECT_EQ(output["size"], size);
                  EXPECT_EQ(output["position"], origin);
                  EXPECT_EQ(output["workArea"], (json{{"position", origin}, {"size", size}}));
                  EXPECT_EQ(output["scaleFactor"], scale);
                  // With a single output the window's monitor, the primary one and the one at
                  // (100, 100) must all be that output.
                  for (const char* found : {"current", "primary", "atPoint"}) {
                      EXPECT_EQ(r[found]["name"], output["name"]) << found;
                      EXPECT_EQ(r[found]["size"]["width"], 1920) << found;
                      EXPECT_EQ(r[found]["scaleFactor"], scale) << found;
                  }
                  // A point outside the output gives null here too, not the nearest monitor.
                  EXPECT_TRUE(r["offScreen"].is_null()) << r["offScreen"];
                  // Unlike window positions, an unknown pointer position is reported as an error
                  // and not as the origin.
                  EXPECT_EQ(r["cursor"],
                            (json{{"error", "runtime error: failed to get cursor position"}}));

                  // The compositor maximizes the window when asked, to the output's size less
                  // its panel, which at scale 2 is below the window's minimum content size: the
                  // window takes it (a compositor ends a program that does not). The page hears
                  // the new size, and still no move.
                  json maximized = page(view, std::string(kUntil) + R"(
                      const before = await current.innerSize();
                      await current.toggleMaximize();
                      const done = await until(() => current.isMaximized(), true);
                      await new Promise((r) => setTimeout(r, 300));
                      const after = await current.innerSize();
                      const seen = [...window.seen];
                      await current.toggleMaximize();
                      const restored = await until(async () =>
                          (await current.innerSize()).width, before.width);
                      return {done, changed: after.width !== before.width, seen,
                              size: [after.width, after.height], restored,
                              maximizedAfter: await current.isMaximized()};)");
                  // Checked first, since the size and event checks below mean little if the window
                  // was never maximized.
                  EXPECT_EQ(maximized["done"], true) << "the compositor did not maximize";
                  EXPECT_EQ(maximized["changed"], true) << maximized;
                  // The page waits for the old width to return before it reads the state once
                  // more, so the next check sees the result of the second toggle.
                  EXPECT_EQ(maximized["restored"], true) << maximized;
                  EXPECT_EQ(maximized["maximizedAfter"], false) << maximized;
                  const json& seen = maximized["seen"];
                  // back() on an empty array is undefined, so this stops the test before the last
                  // event is read.
                  ASSERT_FALSE(seen.empty());
                  // `seen` is a copy taken after a 300 ms pause and before the second toggle. Its
                  // last entry therefore belongs to the maximized window; the live list would go
                  // on to collect the restored size.
                  EXPECT_EQ(seen.back()[0], "resized") << seen;
                  EXPECT_EQ(seen.back()[1]["width"], maximized["size"][0]) << seen;
                  for (const json& event : seen) {
                      EXPECT_NE(event[0], "moved") << seen;
                  }
              });
}

// The application has one window holding one web view, both labelled "main"; the lists must show
// that pair and nothing more.
TEST_F(CommandsTest, WebviewCommandsReadTheRealWebView) {
    onDesktop(
        R"(
            const webview = shell.webview.getCurrentWebview();
            const position = await webview.position();
            const size = await webview.size();
            return {
              all: await invoke('plugin:webview|get_all_webviews'),
              labels: (await shell.webview.getAllWebviews()).map((w) => w.window.label + '/' + w.label),
              windows: (await shell.webviewWindow.getAllWebviewWindows()).map((w) => w.label),
              position: [position.type, position.x, position.y],
              size: [size.width, size.height],
              named: JSON.stringify(await invoke('plugin:webview|webview_size', {label: 'main'})),
              missing: await settle(invoke('plugin:webview|webview_size', {label: 'other'})),
              devtools: await settle(invoke('plugin:webview|internal_toggle_devtools')),
            };)",
        [&](const json& r, WebKitWebView* view) {
            EXPECT_EQ(r["all"], (json{{{"windowLabel", "main"}, {"label", "main"}}}));
            // The page joins the window's label and the web view's label with a slash, so a mix-up
            // of the two levels would show if the labels ever differed.
            EXPECT_EQ(r["labels"], (json{"main/main"}));
            EXPECT_EQ(r["windows"], (json{"main"}));
            const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view));
            // Below the menu bar, in the window's content area.
            GtkAllocation inWindow;
            gtk_widget_get_allocation(GTK_WIDGET(view), &inWindow);
            // Keeps the position check meaningful: with y at 0, an answer that ignored the menu
            // bar would pass as well.
            EXPECT_GT(inWindow.y, 0) << "the menu bar is above the web view";
            // The position is relative to the window, not to the screen. The allocation is in
            // logical pixels: a y of 30 at scale 2 is reported as 60.
            EXPECT_EQ(r["position"], (json{"Physical", inWindow.x * scale, inWindow.y * scale}));
            // Two numbers in braces make a json array, used below both whole and by index.
            const json size = {gtk_widget_get_allocated_width(GTK_WIDGET(view)) * scale,
                               gtk_widget_get_allocated_height(GTK_WIDGET(view)) * scale};
            EXPECT_EQ(r["size"], size);
            EXPECT_EQ(json::parse(r["named"].get<std::string>()),
                      (json{{"width", size[0]}, {"height", size[1]}}));
            // The same unknown label gives "window not found" from the window plugin, so the two
            // messages must stay distinct.
            EXPECT_EQ(r["missing"], (json{{"error", "webview not found"}}));
            EXPECT_EQ(r["devtools"],
                      (json{{"error", "Command internal_toggle_devtools not found"}}));
        });
}

// Calls that may throw at once are wrapped in Promise.resolve().then(...), so that the exception
// becomes a rejection `settle` can turn into a value. Otherwise it would end the whole script and
// none of the results would arrive.
TEST_F(CommandsTest, TheGlobalApiIsFrozenAndItsMocksCannotReplaceTheBridge) {
    onDesktop(R"(
            const names = ['app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path',
                           'tray', 'webview', 'webviewWindow', 'window'];
            const getCurrent = shell.window.getCurrentWindow;
            shell.window.getCurrentWindow = null;
            const mocked = await settle(Promise.resolve().then(() =>
                shell.mocks.mockIPC(() => 'mocked')));
            const cleared = await settle(Promise.resolve().then(() => shell.mocks.clearMocks()));
            return {
              frozen: names.filter((name) => !Object.isFrozen(shell[name])),
              missing: names.filter((name) => !(name in shell)),
              // The namespaces in name order, and no trace of how the API's scripts made them.
              inOrder: Object.keys(shell).join() === names.join(),
              handOver: '__SHELL_API_PARTS__' in window,
              kept: shell.window.getCurrentWindow === getCurrent,
              mocked, cleared,
              name: await shell.app.getName(),
              version: await shell.app.getVersion(),
              identifier: await shell.app.getIdentifier(),
              bundle: await shell.app.getBundleType(),
              sep: shell.path.sep(),
              delimiter: shell.path.delimiter(),
              join: await shell.path.join('a', '..', 'b'),
              icon: await settle(shell.app.defaultWindowIcon()),
              tray: await settle(shell.tray.TrayIcon.new()),
              drag: await settle(invoke('plugin:window|start_dragging')),
            };)",
              [&](const json& r, [[maybe_unused]] WebKitWebView* view) {
                  // The page returns the names that break the rule, so a failure prints them.
                  // json::array() is needed for an empty list, because json{} is null.
                  EXPECT_EQ(r["frozen"], json::array());
                  EXPECT_EQ(r["missing"], json::array());
                  EXPECT_EQ(r["inOrder"], true);
                  // Tested with `in`, which finds the property even if its value is undefined, so
                  // clearing it without deleting it would not pass.
                  EXPECT_EQ(r["handOver"], false);
                  // Assigning to a frozen object fails silently in non-strict code, so the page
                  // compares the function with the reference it took before the assignment.
                  EXPECT_EQ(r["kept"], true);
                  // The text begins with "Error: " because the API throws a real Error object
                  // here; refusals that come from commands are plain messages without that prefix.
                  const json refusal = {{"error", "Error: mocks work only outside the shell: "
                                                  "inside Dovrel the bridge cannot be replaced"}};
                  EXPECT_EQ(r["mocked"], refusal);
                  EXPECT_EQ(r["cleared"], refusal);
                  EXPECT_EQ(r["name"], "Dovrel");
                  EXPECT_EQ(r["version"], "0.1.0");
                  EXPECT_EQ(r["identifier"], "com.dovrel.desktop");
                  EXPECT_EQ(r["bundle"], "app");
                  EXPECT_EQ(r["sep"], "/");
                  EXPECT_EQ(r["delimiter"], ":");
                  // The path is normalized as it is joined: '..' cancels 'a', which leaves 'b'.
                  EXPECT_EQ(r["join"], "b");
                  // Refusals come in different kinds: the icon and dragging commands are denied by
                  // the ACL, while for the tray the plugin itself is not found. The API functions
                  // exist in the page all the same, so the error appears only when they are
                  // called.
                  EXPECT_EQ(r["icon"],
                            (json{{"error",
                                   "Command plugin:app|default_window_icon not allowed by ACL"}}));
                  EXPECT_EQ(r["tray"], (json{{"error", "plugin tray not found"}}));
                  EXPECT_EQ(r["drag"],
                            (json{{"error", "Command plugin:window|start_dragging not allowed by "
                                            "ACL"}}));
              });
}

} // namespace
} // namespace dovrel::e2e
