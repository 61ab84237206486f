// The window plugin on the headless backend: label selection, shapes in physical pixels with
// their members in order, monitors, the cursor, and the maximize toggle.
#include "commands/window/WindowPlugin.h"
#include "tests/support/TestPluginHost.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

using nlohmann::json;

// The fixture is its own WindowObserver, so `open` can pass `*this` to `createWindow`. The base is
// private, but the conversion works because it happens inside a member function.
class WindowCommandsTest : public ::testing::Test, WindowObserver {
protected:
    // Monitor rectangles go in as logical pixels and are expected back multiplied by the scale.
    // "A" has scale 1 and keeps its numbers, while the second monitor turns x 1920 into 3840 and
    // 640x512 into 1280x1024. Its empty name is expected back as null.
    WindowCommandsTest() {
        host.platform.windowSystem.setMonitors({Monitor{.name = "A",
                                                        .bounds = {0, 0, 1920, 1080},
                                                        .workArea = {0, 30, 1920, 1050},
                                                        .scaleFactor = 1},
                                                Monitor{.name = "",
                                                        .bounds = {1920, 0, 640, 512},
                                                        .workArea = {1920, 0, 640, 512},
                                                        .scaleFactor = 2}});
        // "main" starts inside "A", whereas "far" lies beyond both monitors, which gives
        // `current_monitor` a window with no display under it.
        open("main", {100, 50});
        open("far", {5000, 5000});
        // The calling page belongs to the new "main".
        host.page.instance = host.windows.currentPage("main").instance;
        host.openDocument();
    }
    void open(const std::string& label, LogicalPosition at) {
        WindowOptions options;
        options.label = label;
        options.title = "Dovrel";
        options.contentSize = {800, 600};
        options.contentPosition = at;
        auto window = host.platform.windowSystem.createWindow(options, *this);
        // Any window already held under this label is dropped first, so the new one takes its
        // place.
        host.windows.remove(label);
        host.windows.add(label, AppWindow{std::move(*window), nullptr});
    }
    // The answer is compared as raw text rather than parsed JSON, so member order and number form
    // count: `1.0` and `1` would differ.
    std::string run(const std::string& command, json payload = json::object()) {
        return host.answerText(plugin, command, std::move(payload));
    }
    void onCloseRequested(NativeWindow&) override {}
    void onDestroyed(NativeWindow&) override {}

    test::TestPluginHost host;
    // Must stay below `host`: members are initialised in declaration order, and the plugin is
    // built from the host's dependencies.
    Plugin plugin = makeWindowPlugin(host.dependencies());
};

TEST_F(WindowCommandsTest, ReadTheSelectedWindowInPhysicalPixels) {
    // A label that is absent, empty or null still yields a title, not an error.
    const std::pair<std::string, json> cases[] = {
        {"title", json::object()},
        {"title", {{"label", ""}}},
        {"title", {{"label", nullptr}}},
        {"title", {{"label", "far"}}},
    };
    for (const auto& [command, payload] : cases) {
        EXPECT_EQ(run(command, payload), "\"Dovrel\"") << payload;
    }
    // An unknown label and a label of the wrong type fail with different messages.
    EXPECT_EQ(run("title", {{"label", "other"}}), R"({"error":"window not found"})");
    const json badLabel = {{"error", "invalid args `label` for command `title`: invalid type: "
                                     "integer `5`, expected a string"}};
    EXPECT_EQ(run("title", {{"label", 5}}), badLabel.dump());
    // "far" comes first although "main" was opened first, so the order expected is that of the
    // labels, not of creation.
    EXPECT_EQ(run("get_all_windows"), R"(["far","main"])");
    EXPECT_EQ(run("inner_size"), R"({"width":800,"height":600})");
    EXPECT_EQ(run("inner_position"), R"({"x":100,"y":50})");
    EXPECT_EQ(run("scale_factor"), "1.0");
    EXPECT_EQ(run("theme"), "\"light\"");
    for (const char* trait : {"is_decorated", "is_resizable", "is_maximizable", "is_minimizable",
                              "is_closable", "is_enabled", "is_visible"}) {
        EXPECT_EQ(run(trait), "true") << trait;
    }
    EXPECT_EQ(run("is_always_on_top"), "false");
    EXPECT_EQ(run("activity_name"), "<no such command>");
}

TEST_F(WindowCommandsTest, MonitorsAreNullWhereNoDisplayIs) {
    const std::string a = R"({"name":"A","size":{"width":1920,"height":1080},)"
                          R"("position":{"x":0,"y":0},"workArea":{"position":{"x":0,"y":30},)"
                          R"("size":{"width":1920,"height":1050}},"scaleFactor":1.0})";
    const std::string b = R"({"name":null,"size":{"width":1280,"height":1024},)"
                          R"("position":{"x":3840,"y":0},"workArea":{"position":{"x":3840,"y":0},)"
                          R"("size":{"width":1280,"height":1024}},"scaleFactor":2.0})";
    EXPECT_EQ(run("current_monitor"), a);
    EXPECT_EQ(run("current_monitor", {{"label", "far"}}), "null");
    EXPECT_EQ(run("primary_monitor"), a);
    EXPECT_EQ(run("available_monitors"), "[" + a + "," + b + "]");
    // The point is taken in physical pixels: 4000 falls within 3840 to 5120, but would lie past
    // the second monitor's logical right edge of 2560.
    EXPECT_EQ(run("monitor_from_point", {{"x", 4000}, {"y", 10.5}}), b);
    // Half a pixel before the right edge at 1920 still counts as "A".
    EXPECT_EQ(run("monitor_from_point", {{"x", 1919.5}, {"y", 0}}), a);
    // A point on no monitor is a null answer, not an error.
    EXPECT_EQ(run("monitor_from_point", {{"x", -1}, {"y", 0}}), "null");
    const json missingY = {{"error", "invalid args `y` for command `monitor_from_point`: command "
                                     "monitor_from_point missing required key y"}};
    EXPECT_EQ(run("monitor_from_point", {{"x", 1}}), missingY.dump());
    // Each takes `label`, as every window command but get_all_windows does.
    for (const char* command :
         {"primary_monitor", "available_monitors", "monitor_from_point", "cursor_position"}) {
        // One payload serves all four commands, so those that need no `x` or `y` must tolerate
        // them.
        EXPECT_EQ(run(command, {{"label", "other"}, {"x", 1}, {"y", 1}}),
                  R"({"error":"window not found"})")
            << command;
        const json badLabel = {{"error", "invalid args `label` for command `" +
                                             std::string(command) +
                                             "`: invalid type: integer `5`, expected a string"}};
        // `x` and `y` are left out here, yet `monitor_from_point` must complain about `label`, so
        // the label is checked before the coordinates.
        EXPECT_EQ(run(command, {{"label", 5}}), badLabel.dump()) << command;
    }
    EXPECT_EQ(run("available_monitors", {{"label", "far"}}), "[" + a + "," + b + "]");
    // With no monitors, the single lookup gives null and the list is empty.
    host.platform.windowSystem.setMonitors({});
    EXPECT_EQ(run("primary_monitor"), "null");
    EXPECT_EQ(run("available_monitors"), "[]");
}

TEST_F(WindowCommandsTest, TheCursorAndTheMaximizeToggle) {
    host.platform.windowSystem.setCursor(CursorPosition{10.5, 20});
    EXPECT_EQ(run("cursor_position"), R"({"x":10.5,"y":20.0})");
    // Unlike a missing monitor, an unavailable cursor is an error rather than null.
    host.platform.windowSystem.setCursor(std::nullopt);
    EXPECT_EQ(run("cursor_position"),
              R"({"error":"runtime error: failed to get cursor position"})");
    EXPECT_EQ(run("is_maximized"), "false");
    // The toggle itself answers null, so its effect is read back through `is_maximized`; the
    // second call must restore the first state.
    EXPECT_EQ(run("internal_toggle_maximize"), "null");
    EXPECT_EQ(run("is_maximized"), "true");
    EXPECT_EQ(run("internal_toggle_maximize"), "null");
    EXPECT_EQ(run("is_maximized"), "false");
}

} // namespace
} // namespace dovrel
