// Events in the real engine: listening, emitting and unlistening from the page, the target
// matching of emit_to, the window's own events and the close-request takeover.
#include "bridge/Events.h"

#include "tests/e2e/support/DesktopTest.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

// Adds one helper to the shared fixture. The tests that use it work in two halves: the page pushes
// what it hears into window.got, and the C++ side provokes something and then reads that array
// back.
class EventsTest : public DesktopTest {
protected:
    // Subscribes the page to `names` with `target`; records land in window.got.
    void record(WebKitWebView* view, const std::vector<std::string>& names,
                const std::string& target) {
        // `names` travels as a JSON value, but `target` is pasted in as JavaScript source, so a
        // caller passes an object literal or a quoted label such as "'main'". Awaiting each listen
        // puts the subscriptions in place before the script ends, and `window.got || []` keeps
        // earlier records if the helper runs twice in one document.
        page(view,
             "window.got = window.got || [];"
             "for (const name of testValues.names) "
             "  await __SHELL__.event.listen(name, (e) => got.push(e), {target: " +
                 target + "});",
             {{"names", names}});
    }
};

// A document's listeners are bounded: the one past the bound fails with the reason, and the
// next document starts with none.
TEST_F(EventsTest, AListenPastTheDocumentsBoundFailsAndTheNextDocumentStartsAfresh) {
    onDesktop([&](Application&, WebKitWebView* view) {
        // The names cycle through e0 to e63 (i = 64 gives e0 again), while the refused listen uses
        // a name not seen before, so the bound counts a document's listeners together and not per
        // name. Promise.all rejects if a listen within the bound fails, so the last one is tried
        // only after all of those were accepted.
        const std::string listenAll = R"(
            const { listen } = __SHELL__.event;
            const made = [];
            for (let i = 0; i < testValues.bound; i++) made.push(listen('e' + (i % 64), () => {}));
            await Promise.all(made);
            return await settle(listen('one-more', () => {}));)";
        const json values = {{"bound", kMaxEventListeners}};
        EXPECT_EQ(page(view, listenAll, values, 60s),
                  json({{"error", eventListenersRefusedText()}}));
        // Loading at the same address replaces the document but not its origin. If the old
        // listeners still counted, the second run would already fail inside Promise.all and never
        // reach the one past the bound.
        ASSERT_TRUE(loadHtml(view, "<p>again</p>", address("/desktop")));
        EXPECT_EQ(page(view, listenAll, values, 60s),
                  json({{"error", eventListenersRefusedText()}}))
            << "a fresh document takes as many listeners again";
    });
}

TEST_F(EventsTest, ListenEmitOnceAndUnlistenFromThePage) {
    onDesktop([&](Application& app, WebKitWebView* view) {
        // The naps give deliveries time to arrive: got[0] and got[1] are read right after the
        // first one, and the last emit must have run its handler before the script returns.
        // Spreading `e` records a plain copy of the event's members.
        json result = page(view, R"(
            const { listen, once, emit } = __SHELL__.event;
            const got = [];
            const nap = () => new Promise(r => setTimeout(r, 100));
            const stop = await listen('a/b:c_d-1', (e) => got.push(['plain', {...e}]));
            const stopToo = await listen('a/b:c_d-1', (e) => got.push(['second', e.id]));
            await once('événement', (e) => got.push(['once', e.payload]));
            await emit('a/b:c_d-1');
            await emit('événement', {n: 1});
            await emit('événement', {n: 2});
            await nap();
            const ids = [got[0][1].id, got[1][1]];
            await stop();
            await emit('a/b:c_d-1', 'after');
            await nap();
            let refused;
            try { await listen('a b', () => {}); } catch (e) { refused = e; }
            return {got, ids, refused, stopToo: typeof stopToo};)");
        // The four records in order: the first emit reaches both plain listeners (0 and 1), {n: 1}
        // reaches the `once` handler (2), {n: 2} finds nobody, and 'after' reaches the second
        // listener alone (3), because the first was stopped.
        const json& got = result["got"];
        ASSERT_EQ(got.size(), 4u) << got;
        // Ids are compared relative to the first one, so the test does not depend on where the
        // numbering starts.
        const EventId first = result["ids"][0];
        EXPECT_EQ(got[0][0], "plain");
        EXPECT_EQ(got[0][1]["event"], "a/b:c_d-1");
        // An emit without a payload arrives as null.
        EXPECT_EQ(got[0][1]["payload"], nullptr);
        EXPECT_EQ(result["ids"][1], first + 1) << "consecutive ids";
        EXPECT_EQ(got[2], json::parse(R"(["once", {"n": 1}])"));
        EXPECT_EQ(got[3], json::parse(R"(["second", )" + std::to_string(first + 1) + "]"))
            << "after unlisten only the second handler runs, and `once` ran once";
        // The space in 'a b' is what gets refused. 'événement' was accepted above, so letters
        // outside ASCII count as alphanumeric.
        EXPECT_EQ(result["refused"],
                  "invalid args `event` for command `listen`: Event name must include only "
                  "alphanumeric characters, `-`, `/`, `:` and `_`.");
        // Unlistening removed the id natively too; the `once` subscription is gone as well.
        EXPECT_EQ(app.events().subscriptions("main", "a/b:c_d-1"), std::vector<EventId>{first + 1});
        EXPECT_TRUE(app.events().subscriptions("main", "événement").empty());
    });
}

TEST_F(EventsTest, EmitToReachesOnlyTheMatchingSubscriptions) {
    onDesktop([&](Application&, WebKitWebView* view) {
        // Six listeners share the name 'e' and differ in target alone. Each record joins the
        // emit's payload with the name of the listener that heard it, and sorting makes the result
        // independent of delivery order.
        json result = page(view, R"(
            const { listen, emitTo } = __SHELL__.event;
            const got = [];
            const targets = {
              any: {kind: 'Any'}, webview: {kind: 'Webview', label: 'main'},
              window: {kind: 'Window', label: 'main'}, label: 'main',
              other: {kind: 'Window', label: 'other'}, app: {kind: 'App'}
            };
            for (const [name, target] of Object.entries(targets)) {
              await listen('e', (e) => got.push([e.payload, name]), {target});
            }
            await emitTo({kind: 'Window', label: 'main'}, 'e', 'to-window');
            await emitTo({kind: 'WebviewWindow', label: 'main'}, 'e', 'to-webview-window');
            await emitTo('main', 'e', 'to-label');
            await emitTo({kind: 'App'}, 'e', 'to-app');
            await new Promise(r => setTimeout(r, 200));
            return got.map(([payload, name]) => payload + ':' + name).sort();)");
        // A bare label reaches any, label, webview and window. Kind Window reaches any, label and
        // window but not webview; kind WebviewWindow reaches just any and label; App reaches any
        // and app. The listener for the label 'other' appears nowhere, since no emit names it.
        EXPECT_EQ(result, json({"to-app:any", "to-app:app", "to-label:any", "to-label:label",
                                "to-label:webview", "to-label:window", "to-webview-window:any",
                                "to-webview-window:label", "to-window:any", "to-window:label",
                                "to-window:window"}));
    });
}

TEST_F(EventsTest, ACloseRequestIsTakenOverOnlyByWindowSubscriptions) {
    onDesktop([&](Application& app, WebKitWebView* view) {
        ASSERT_TRUE(spinUntil([] { return findWindow("Dovrel").has_value(); }));
        // A subscription on the window itself: the window stays, the page hears the request.
        record(view, {"shell://close-requested"}, "{kind: 'Window', label: 'main'}");
        // wmctrl -c asks the window to close and does not kill it, which leaves the program free
        // to keep it open.
        ASSERT_EQ(runCommand({"wmctrl", "-c", "Dovrel"}).status, 0);
        ASSERT_TRUE(waitUntilPage(view, "got.length === 1"));
        spinFor(300ms); // nothing must follow: a window that closed would be gone by now
        EXPECT_NE(app.window("main"), nullptr) << "the page took over: the window must stay";
        const json heard = page(view, "return got;");
        EXPECT_EQ(heard[0]["event"], "shell://close-requested");
        EXPECT_EQ(heard[0]["payload"], nullptr);

        // Once only Any and AnyLabel subscriptions are left, a close request closes.
        json swapped = page(view, R"(
            await __SHELL_INTERNALS__.invoke('plugin:event|unlisten',
                {event: 'shell://close-requested', eventId: got[0].id});
            await __SHELL__.event.listen('shell://close-requested', () => {});
            await __SHELL__.event.listen('shell://close-requested', () => {}, {target: 'main'});)");
        // The Window subscription was removed by the id its own event carried, because record()
        // keeps no unlisten function. The two that replaced it have the default target and the
        // bare label 'main'; they would hear the request but must not hold the window.
        ASSERT_EQ(runCommand({"wmctrl", "-c", "Dovrel"}).status, 0);
        EXPECT_TRUE(spinUntil([&] { return app.window("main") == nullptr; }))
            << "the window should close";
    });
    EXPECT_EQ(harness.process.exitStatus, 0);
}

TEST_F(EventsTest, WindowEventsReachThePageInPhysicalPixels) {
    onDesktop([&](Application& app, WebKitWebView* view) {
        record(view,
               {"shell://resize", "shell://move", "shell://focus", "shell://blur",
                "shell://theme-changed"},
               "{kind: 'Window', label: 'main'}");
        auto last = [&](const std::string& name) {
            return page(
                view,
                "return got.filter(e => e.event === testValues.name).map(e => e.payload).pop()"
                " ?? null;",
                {{"name", name}});
        };
        const int scale = int(app.window("main")->scaleFactor());

        // Resize in X pixels (physical); the page hears the new inner size.
        const int width = 1100 * scale;
        const int height = 760 * scale;
        // The numbers are gravity, x, y, width and height, where -1 leaves a value as it is. At
        // scale 2 this asks for 2200 by 1520 pixels, which is 1100 by 760 in logical ones.
        ASSERT_EQ(runCommand({"wmctrl", "-r", "Dovrel", "-e",
                              "0,-1,-1," + std::to_string(width) + "," + std::to_string(height)})
                      .status,
                  0);
        ASSERT_TRUE(waitUntilPage(
            view, "got.some(e => e.event === 'shell://resize' && e.payload.width === " +
                      std::to_string(width) + ")"))
            << evaluate(view, "return got;").value_or("?");
        EXPECT_EQ(last("shell://resize"), json({{"width", width}, {"height", height}}));
        // The order is checked inside the page because nlohmann::json sorts object keys by
        // default, so comparing the payload itself would not show it.
        EXPECT_EQ(page(view, "return Object.keys(got.filter(e => e.event === "
                             "'shell://resize').pop().payload);"),
                  json({"width", "height"}))
            << "members in their order";
        const json cssSize = page(view, "return [innerWidth, innerHeight];");
        // The page's viewport is the web view, below the menu bar.
        const int barHeight = height / scale - gtk_widget_get_allocated_height(GTK_WIDGET(view));
        // Example at scale 2: 1520 / 2 is 760, and a web view 730 high leaves a bar of 30, so the
        // page must report 1100 by 730.
        EXPECT_GT(barHeight, 0);
        EXPECT_EQ(cssSize, json({width / scale, height / scale - barHeight}))
            << "logical = physical / scale";

        // Move; the page hears the window's new position.
        ASSERT_EQ(runCommand({"wmctrl", "-r", "Dovrel", "-e", "0,40,30,-1,-1"}).status, 0);
        ASSERT_TRUE(waitUntilPage(view, "got.some(e => e.event === 'shell://move')"));
        // The window manager may move it in steps; the page's last report is where it stays.
        const auto reportedWhereItIs = [&] {
            // Both sides are read afresh on each try, so they agree once the moves have stopped.
            // The comparison uses the position the window reports and not the 40,30 asked for,
            // which the window manager may adjust.
            const PhysicalPosition position = app.window("main")->outerPosition();
            return last("shell://move") == json({{"x", position.x}, {"y", position.y}});
        };
        EXPECT_TRUE(spinUntil(reportedWhereItIs, 5s)) << last("shell://move");

        // Another window takes the focus, then the main window gets it back.
        GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(other), "Other");
        gtk_widget_show(other);
        auto otherWindow = [&] {
            return findWindow("Other");
        };
        // The window must be listed before its id is used below, as otherWindow() is empty until
        // then.
        ASSERT_TRUE(spinUntil([&] { return otherWindow().has_value(); }));
        runCommand({"xdotool", "windowactivate", otherWindow()->id});
        EXPECT_TRUE(waitUntilPage(view, "got.some(e => e.event === 'shell://blur')"));
        runCommand({"xdotool", "windowactivate", findWindow("Dovrel")->id});
        // A focus event may already have been recorded before the blur, so its presence proves
        // nothing. With [focus, blur] the test is 0 > 1 and keeps waiting; with [focus, blur,
        // focus] it is 2 > 1.
        EXPECT_TRUE(waitUntilPage(view, "got.findLastIndex(e => e.event === 'shell://focus') > "
                                        "got.findLastIndex(e => e.event === 'shell://blur')"));
        gtk_widget_destroy(other);

        // The system theme turns dark.
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE,
                     nullptr);
        // The setting belongs to this process's GtkSettings, which the program under test shares,
        // so no desktop-wide theme is changed.
        EXPECT_TRUE(waitUntilPage(view, "got.some(e => e.event === 'shell://theme-changed')"));
        EXPECT_EQ(last("shell://theme-changed"), "dark");
    });
}

// A window of this process that offers one file for dragging.
class FileDragSource {
public:
    // The URI is escaped (a space becomes %20) and owned by this object. The signal handler
    // receives the bare pointer, so the string must live as long as the window does.
    explicit FileDragSource(const std::string& path)
        : uri_(g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), "Drag source");
        gtk_window_set_default_size(GTK_WINDOW(window_), 200, 200);
        GtkWidget* box = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(window_), box);
        // The cast is needed because GtkTargetEntry holds a non-const char pointer. GTK builds its
        // own target list from the entry, so a local is enough.
        GtkTargetEntry target{const_cast<char*>("text/uri-list"), 0, 0};
        gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
        g_signal_connect(box, "drag-data-get", G_CALLBACK(&FileDragSource::giveUri), uri_);
        gtk_window_move(GTK_WINDOW(window_), 10, 10);
        gtk_widget_show_all(window_);
    }
    ~FileDragSource() {
        // The window goes first: while it exists, its drag handler may still read uri_.
        gtk_widget_destroy(window_);
        g_free(uri_);
    }
    // A copy would destroy the same window and free the same string a second time.
    FileDragSource(const FileDragSource&) = delete;
    FileDragSource& operator=(const FileDragSource&) = delete;

private:
    static void giveUri(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                        gpointer uri) {
        // Runs when the drop side asks for the data. GTK expects a null-terminated array and
        // copies the strings, so this one may live on the stack.
        gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
        gtk_selection_data_set_uris(data, uris);
    }

    gchar* uri_;
    GtkWidget* window_;
};

// Moves the pointer with the main loop running between steps, as a user's hand would.
void pointerTo(int x, int y) {
    runCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    spinFor(80ms); // the motion reaches GTK before the next step, as a hand's would
}
// `action` is the xdotool command, mousedown or mouseup. Button 1 matches the GDK_BUTTON1_MASK
// that the drag source listens for.
void pointerButton(const char* action) {
    runCommand({"xdotool", action, "1"});
    spinFor(150ms); // the press or release reaches GTK before the next step
}

TEST_F(EventsTest, FilesDraggedOverThePageAreReportedAsEventsOnly) {
    // The name contains a space on purpose: the path is offered as an escaped URI and must reach
    // the page unescaped.
    const std::string path = runDirectory() + "/dropped file.txt";
    ASSERT_TRUE(g_file_set_contents(path.c_str(), "x", 1, nullptr));
    onDesktop([&](Application&, WebKitWebView* view) {
        record(
            view,
            {"shell://drag-enter", "shell://drag-over", "shell://drag-drop", "shell://drag-leave"},
            "'main'");
        json listening = page(view, R"(
            window.pageSaw = [];
            for (const type of ['dragenter', 'dragover', 'drop'])
              document.addEventListener(type, () => pageSaw.push(type), true);)");
        FileDragSource source(path);
        std::optional<WindowGeometry> from;
        std::optional<WindowGeometry> to;
        ASSERT_TRUE(spinUntil([&] {
            from = findWindow("Drag source");
            to = findWindow("Dovrel");
            return from && to;
        }));
        spinFor(300ms); // both windows settle where the window manager put them
        auto drag = [&](int endX, int endY) {
            // The drag starts in the middle of the 200 by 200 source window. The lambda leaves the
            // button pressed, so the caller decides where to release it.
            pointerTo(from->x + 100, from->y + 100);
            pointerButton("mousedown");
            for (int step = 1; step <= 8; ++step) {
                // Eight even steps, multiplied before dividing so the last lands exactly on the
                // end. From x = 10 to endX = 510 the pointer starts at 110 and goes to 160, 210
                // and on to 510.
                pointerTo(from->x + 100 + (endX - from->x - 100) * step / 8,
                          from->y + 100 + (endY - from->y - 100) * step / 8);
            }
        };
        // Drag into the page and drop there.
        const int dropX = to->x + 400;
        const int dropY = to->y + 300;
        drag(dropX, dropY);
        // Two more moves inside the page give drag-over something to report, and the second
        // returns to the exact point that the position check below relies on.
        pointerTo(dropX + 5, dropY + 5);
        pointerTo(dropX, dropY);
        pointerButton("mouseup");
        ASSERT_TRUE(waitUntilPage(view, "got.some(e => e.event === 'shell://drag-drop')"))
            << evaluate(view, "return got;").value_or("?");
        const json seen = page(view, "return {got, pageSaw};");
        const json& got = seen["got"];
        EXPECT_EQ(got.front()["event"], "shell://drag-enter") << got;
        EXPECT_EQ(got.front()["payload"]["paths"], json({path}));
        EXPECT_EQ(got.back()["event"], "shell://drag-drop") << got;
        // Positions are the web view's, which sits below the menu bar.
        GtkAllocation inWindow;
        gtk_widget_get_allocation(GTK_WIDGET(view), &inWindow);
        EXPECT_GT(inWindow.y, 0);
        // The drop was aimed 400 right and 300 down from the window's corner. With the view at
        // 0,30 inside the window, the page must hear 400,270.
        EXPECT_EQ(got.back()["payload"],
                  json({{"paths", {path}},
                        {"position",
                         {{"x", dropX - to->x - inWindow.x}, {"y", dropY - to->y - inWindow.y}}}}));
        // Without this flag the checks in the loop would also pass if no drag-over had arrived at
        // all.
        bool sawOver = false;
        for (const json& e : got) {
            if (e["event"] == "shell://drag-over") {
                sawOver = true;
                EXPECT_FALSE(e["payload"].contains("paths")) << e;
                EXPECT_TRUE(e["payload"]["position"].contains("x")) << e;
            }
        }
        EXPECT_TRUE(sawOver) << got;
        EXPECT_EQ(seen["pageSaw"], json::array()) << "the page's own handlers get nothing";

        // Drag in and back out: the drag leaves.
        page(view, "got.length = 0;");
        // Setting the length to 0 emptied the array the listeners still push into, so a drag-leave
        // found below belongs to this second drag.
        drag(dropX, dropY);
        // Going back to the source with the button still held is what leaves the page; the release
        // then ends the drag outside it.
        pointerTo(from->x + 100, from->y + 100);
        pointerButton("mouseup");
        EXPECT_TRUE(waitUntilPage(view, "got.some(e => e.event === 'shell://drag-leave')"))
            << evaluate(view, "return got;").value_or("?");
        const json left = page(view, "return got.find(e => e.event === 'shell://drag-leave');");
        EXPECT_EQ(left["payload"], nullptr);
    });
}

} // namespace
} // namespace dovrel::e2e
