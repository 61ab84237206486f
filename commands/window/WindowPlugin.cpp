// The `window` plugin: the page reads its window's state and the displays, and toggles
// maximization. Every command runs on the UI thread, where it reads the window system when it is
// called (nothing is cached). Also the drag-region page script.
#include "commands/window/WindowPlugin.h"

#include "bridge/CommandArguments.h"
#include "bridge/PageScripts.h"
#include "bridge/PluginDependencies.h"
#include "bridge/ScriptTemplate.h"
#include "bridge/UiAnswer.h"
#include "bridge/WindowRegistry.h"
#include "commands/window/Monitors.h"

namespace dovrel {
namespace {

using Answer = Result<nlohmann::ordered_json>;
using Ordered = nlohmann::ordered_json;

// Turns "no such monitor" into JSON null, so the page gets a successful answer rather than an
// error.
Ordered optionalMonitor(const std::optional<Monitor>& monitor) {
    return monitor ? monitorJson(*monitor) : Ordered();
}

// The label a command reads: `label`, or the calling window when absent, null or empty.
Result<std::string> targetLabel(const CommandCall& call) {
    DOVREL_TRY_ASSIGN(auto label, optionalArgument<std::string>(call, "label"));
    return label.value_or("").empty() ? call.windowLabel : *label;
}

} // namespace

std::string dragRegionScript(std::string_view osName) {
    return renderTemplate(embedded::kDragRegionScript,
                          {TemplateSlot::json("os_name", std::string(osName))});
}

Plugin makeWindowPlugin(const PluginDependencies& dependencies) {
    UiHandOff& ui = dependencies.ui;
    WindowRegistry& windows = dependencies.windows;
    WindowSystem& system = dependencies.windowSystem;

    // A command on the selected window: `read(window, call)` runs on the UI thread.
    auto onWindow = [&ui, &windows](auto read) {
        return [&ui, &windows, read](CommandCall& call) {
            auto label = targetLabel(call);
            if (!label) {
                call.respond(std::unexpected(label.error()));
                return;
            }
            answerOnUiThread(ui, call,
                             [&windows, read, label = *label](CommandCall& held) -> Answer {
                                 NativeWindow* window = windows.window(label);
                                 if (window == nullptr) {
                                     return fail("window not found");
                                 }
                                 return read(*window, held);
                             });
        };
    };
    auto value = [&onWindow](auto get) {
        return onWindow([get](NativeWindow& w, const CommandCall&) -> Answer { return get(w); });
    };
    auto trait = [&value](bool WindowTraits::*member) {
        return value([member](NativeWindow& w) { return Ordered(w.traits().*member); });
    };
    // A command on the displays: `read(call)` runs on the UI thread.
    auto onDisplays = [&ui](auto read) {
        return [&ui, read](CommandCall& call) {
            answerOnUiThread(ui, call, read);
        };
    };
    // Every command here reads or changes the window system, which lives on the UI thread: each
    // runs there from the start, without a hop to a worker and back.
    auto onUi = [](std::string_view name, CommandHandler handler) {
        return Command{name, Runs::OnUiThread, std::move(handler)};
    };

    return Plugin{
        .name = "window",
        .pageScript = dragRegionScript(dependencies.os.osName),
        .commands = {
            onUi("get_all_windows", onDisplays([&windows](const CommandCall&) -> Answer {
                     return Ordered(windows.labels());
                 })),
            onUi("scale_factor", value([](NativeWindow& w) { return Ordered(w.scaleFactor()); })),
            onUi("inner_position",
                 value([](NativeWindow& w) { return positionJson(w.innerPosition()); })),
            onUi("outer_position",
                 value([](NativeWindow& w) { return positionJson(w.outerPosition()); })),
            onUi("inner_size", value([](NativeWindow& w) { return sizeJson(w.innerSize()); })),
            onUi("outer_size", value([](NativeWindow& w) { return sizeJson(w.outerSize()); })),
            onUi("is_fullscreen", value([](NativeWindow& w) { return Ordered(w.isFullscreen()); })),
            onUi("is_minimized", value([](NativeWindow& w) { return Ordered(w.isMinimized()); })),
            onUi("is_maximized", value([](NativeWindow& w) { return Ordered(w.isMaximized()); })),
            onUi("is_focused", value([](NativeWindow& w) { return Ordered(w.isFocused()); })),
            onUi("is_decorated", trait(&WindowTraits::decorated)),
            onUi("is_resizable", trait(&WindowTraits::resizable)),
            onUi("is_maximizable", trait(&WindowTraits::maximizable)),
            onUi("is_minimizable", trait(&WindowTraits::minimizable)),
            onUi("is_closable", trait(&WindowTraits::closable)),
            onUi("is_visible", value([](NativeWindow& w) { return Ordered(w.isVisible()); })),
            onUi("is_enabled", trait(&WindowTraits::enabled)),
            onUi("title", value([](NativeWindow& w) { return Ordered(w.title()); })),
            onUi("current_monitor", value([&system](NativeWindow& w) {
                     return optionalMonitor(
                         monitorOfWindow(system.monitors(), w.outerPosition(), w.outerSize()));
                 })),
            // The display commands are window commands too: each takes `label`, and a window
            // that is not there is the window-not-found error, whatever the displays are.
            onUi("primary_monitor",
                 onWindow([&system](NativeWindow&, const CommandCall&) -> Answer {
                     return optionalMonitor(system.primaryMonitor());
                 })),
            onUi("monitor_from_point",
                 onWindow([&system](NativeWindow&, const CommandCall& call) -> Answer {
                     DOVREL_TRY_ASSIGN(const double x, argument<double>(call, "x"));
                     DOVREL_TRY_ASSIGN(const double y, argument<double>(call, "y"));
                     return optionalMonitor(monitorAt(system.monitors(), x, y));
                 })),
            onUi("available_monitors",
                 onWindow([&system](NativeWindow&, const CommandCall&) -> Answer {
                     Ordered all = Ordered::array();
                     for (const Monitor& monitor : system.monitors()) {
                         all.push_back(monitorJson(monitor));
                     }
                     return all;
                 })),
            onUi("cursor_position",
                 onWindow([&system](NativeWindow&, const CommandCall&) -> Answer {
                     auto cursor = system.cursorPosition();
                     if (!cursor) {
                         return fail("runtime error: " + cursor.error().description);
                     }
                     return Ordered{{"x", cursor->x}, {"y", cursor->y}};
                 })),
            onUi("theme", value([](NativeWindow& w) {
                     return Ordered(w.theme() == Theme::Dark ? "dark" : "light");
                 })),
            onUi("is_always_on_top", trait(&WindowTraits::alwaysOnTop)),
            onUi("internal_toggle_maximize", value([](NativeWindow& w) {
                     w.toggleMaximize();
                     return Ordered();
                 })),
        }};
}

} // namespace dovrel
