// The in-process real-window fixture and its helpers.
#include "tests/e2e/support/DesktopTest.h"

#include <gtk/gtk.h>

namespace dovrel::e2e {

DesktopTest::DesktopTest(std::string desktopBody) : server(runDirectory()) {
    // The handler owns the body and copies it into each response, so the page can be loaded
    // repeatedly.
    server.route("/desktop", [body = std::move(desktopBody)](const ServedRequest&) {
        return ServedResponse{.body = body};
    });
}

std::string DesktopTest::address(std::string_view path) const {
    // `path` must bring its own leading slash, as "/desktop" does.
    return "https://" + server.host() + std::string(path);
}

AppContext DesktopTest::context() const {
    return buildAppContextFor(server.host(), server.certificatePem()).value();
}

void DesktopTest::onDesktop(const Scenario& scenario, StartWhen start) {
    // context() is virtual, so a fixture's override takes effect here.
    onDesktop(context(), scenario, start);
}

void DesktopTest::onDesktop(AppContext context, const Scenario& scenario, StartWhen start) {
    onDesktop(std::move(context), {}, scenario, start);
}

void DesktopTest::onDesktop(AppContext context, PluginFactories plugins, const Scenario& scenario,
                            StartWhen start) {
    // run() returns only when the application has ended, so the scenario may capture this frame's
    // locals by reference.
    harness.run(
        std::move(context),
        [&](Application& app) {
            WebKitWebView* view = engineView(app);
            // A failed ASSERT returns from this lambda only: the scenario is skipped and run()
            // still quits the application.
            ASSERT_NE(view, nullptr);
            if (start == StartWhen::PageLoaded) {
                ASSERT_TRUE(waitForPageAt(view, address("/desktop")))
                    << "the desktop page did not load";
            }
            scenario(app, view);
        },
        std::move(plugins));
}

void DesktopTest::onDesktop(
    const std::string& code,
    const std::function<void(const nlohmann::json&, WebKitWebView*)>& check) {
    // If the page code fails, page() throws and `check` is not called.
    onDesktop([&](Application&, WebKitWebView* view) { check(page(view, code), view); });
}

nlohmann::json DesktopTest::page(WebKitWebView* view, std::string_view code,
                                 std::source_location where) {
    // `where` is passed on explicitly; left to its default, it would name this line instead of the
    // caller's.
    return page(view, code, nullptr, where);
}

nlohmann::json DesktopTest::page(WebKitWebView* view, std::string_view code,
                                 const nlohmann::json& values, std::source_location where) {
    return page(view, code, values, 15s, where);
}

nlohmann::json DesktopTest::page(WebKitWebView* view, std::string_view code,
                                 const nlohmann::json& values, std::chrono::milliseconds timeout,
                                 std::source_location where) {
    // The preamble comes first so that its names are in scope for the case's code.
    auto result = evaluate(view, preamble + withTestValues(values, code), timeout);
    if (!result) {
        // Does not return, so the result is dereferenced only when it holds a value.
        stopScenario("page code failed: " + result.error().description, where);
    }
    return *result;
}

void stopScenario(const std::string& message, std::source_location where) {
    // Recorded before the throw, because run() swallows the exception and it carries no message.
    // Call this only within a scenario, where that catch is in place.
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << message;
    throw ScenarioStopped{};
}

void typeKeys(std::initializer_list<std::string_view> keys, std::source_location where) {
    const auto window = findWindow("Dovrel");
    if (!window) {
        stopScenario("the program's window is not on screen", where);
    }
    // One xdotool run does both steps: --sync waits until the window is active, so the keys that
    // follow reach it, 60 ms apart. The command blocks this thread, so an application in this
    // process handles the keys only when the loop runs again.
    std::vector<std::string> command = {"xdotool", "windowactivate", "--sync", window->id,
                                        "key",     "--delay",        "60"};
    command.insert(command.end(), keys.begin(), keys.end());
    if (runCommand(command).status != 0) {
        stopScenario("xdotool could not type the keys", where);
    }
}

void clickInPage(WebKitWebView* view, int x, int y, int button, std::source_location where) {
    if (!actAtViewPoint(view, x, y, {"click", std::to_string(button)})) {
        stopScenario("could not click the page at " + std::to_string(x) + ", " + std::to_string(y),
                     where);
    }
}

GtkWidget* findToplevel(const std::function<bool(GtkWidget*)>& matches) {
    GtkWidget* found = nullptr;
    // The caller owns the list but not the windows in it, so only the list is freed.
    GList* all = gtk_window_list_toplevels();
    for (GList* it = all; it != nullptr; it = it->next) {
        GtkWidget* window = GTK_WIDGET(it->data);
        // The loop does not stop at a match: the last one wins, and `matches` sees every visible
        // window, which visibleToplevels() relies on.
        if (gtk_widget_get_visible(window) && matches(window)) {
            found = window;
        }
    }
    g_list_free(all);
    return found;
}

int visibleToplevels() {
    int count = 0;
    // Refusing each window makes the search a plain visit; its null result is ignored.
    findToplevel([&count](GtkWidget*) {
        ++count;
        return false;
    });
    return count;
}

} // namespace dovrel::e2e
