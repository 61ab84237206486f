// Page helpers on WebKitGTK.
#include "tests/e2e/support/Page.h"

#include "tests/e2e/support/Desktop.h"

#include <memory>
#include <optional>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {

// Waits on a web view by letting signal handlers and completion callbacks store a result that a
// spinUntil predicate looks at until the timeout. Loads are followed through load-changed or by
// asking the view for its address. Page code goes through evaluate, which waitUntilPage calls
// again and again. waitForLoad answers true at once when nothing is loading, so the navigation
// must already have begun when it is called.
bool waitForLoad(WebKitWebView* view, std::chrono::milliseconds timeout) {
    if (!webkit_web_view_is_loading(view)) {
        return true;
    }
    bool finished = false;
    gulong handler = g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
            if (event == WEBKIT_LOAD_FINISHED) {
                *static_cast<bool*>(flag) = true;
            }
        }),
        &finished);
    bool done = spinUntil([&] { return finished; }, timeout);
    // The handler writes through the address of a local, so it has to go before the return, after
    // a timeout too.
    g_signal_handler_disconnect(view, handler);
    return done;
}

bool waitForPageAt(WebKitWebView* view, const std::string& uri, std::chrono::milliseconds timeout) {
    return spinUntil(
        [&] {
            const char* current = webkit_web_view_get_uri(view);
            return current != nullptr && uri == current && !webkit_web_view_is_loading(view);
        },
        timeout);
}

bool loadHtml(WebKitWebView* view, const std::string& html, const std::string& baseUri,
              std::chrono::milliseconds timeout) {
    bool finished = false;
    // Connected before the load starts, so its end cannot be missed.
    gulong handler = g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
            if (event == WEBKIT_LOAD_FINISHED) {
                *static_cast<bool*>(flag) = true;
            }
        }),
        &finished);
    webkit_web_view_load_html(view, html.c_str(), baseUri.c_str());
    bool done = spinUntil([&] { return finished; }, timeout);
    g_signal_handler_disconnect(view, handler);
    return done;
}

Result<nlohmann::json> evaluate(WebKitWebView* view, const std::string& functionBody,
                                std::chrono::milliseconds timeout) {
    // Shared with the callback, which may run after a timeout has returned: nothing waits for it.
    using State = std::optional<Result<nlohmann::json>>;
    auto state = std::make_shared<State>();
    webkit_web_view_call_async_javascript_function(
        view, functionBody.c_str(), gssize(functionBody.size()), nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* async, gpointer data) {
            // The callback owns this heap copy of the shared pointer and frees it on each way out.
            // Until then it keeps the state alive, even if evaluate has returned.
            const std::unique_ptr<std::shared_ptr<State>> held(
                static_cast<std::shared_ptr<State>*>(data));
            State& result = **held;
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), async, &error);
            if (value == nullptr) {
                result = fail(error != nullptr ? error->message : "evaluation failed");
                g_clear_error(&error);
                return;
            }
            char* json = jsc_value_to_json(value, 0);
            // Parsing without exceptions gives a discarded value for bad text, so nothing is
            // thrown through the C caller.
            result = json != nullptr ? nlohmann::json::parse(json, nullptr, false)
                                     : nlohmann::json(nullptr);
            g_free(json);
            g_object_unref(value);
        },
        new std::shared_ptr<State>(state));
    if (!spinUntil([&] { return state->has_value(); }, timeout)) {
        return fail("evaluation timed out");
    }
    return **state;
}

// {"n":1} and "return testValues.n;" become const testValues = {"n":1}; followed by the code in
// braces. The line break before the closing brace keeps a trailing // comment in the code from
// swallowing it.
std::string withTestValues(const nlohmann::json& values, std::string_view code) {
    return "const testValues = " + values.dump() + ";\n{\n" + std::string(code) + "\n}";
}

bool waitUntilPage(WebKitWebView* view, const std::string& condition,
                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // The double negation makes a truthy result such as 3 a real true for the comparison
        // below. An error counts as "not yet", so the condition may name things the page has still
        // to create.
        auto value = evaluate(view, "return !!(" + condition + ");", timeout);
        if (value && *value == true) {
            return true;
        }
        spinFor(50ms);
    }
    return false;
}

bool actAtViewPoint(WebKitWebView* view, int x, int y, const std::vector<std::string>& actions) {
    const auto window = findWindow("Dovrel");
    if (!window) {
        return false;
    }
    GtkAllocation inWindow;
    gtk_widget_get_allocation(GTK_WIDGET(view), &inWindow);
    // Screen position is window origin plus view offset plus point: 100 + 0 + 10 across and 50 +
    // 40 + 20 down give (110, 110).
    std::vector<std::string> command = {"xdotool", "mousemove",
                                        std::to_string(window->x + inWindow.x + x),
                                        std::to_string(window->y + inWindow.y + y)};
    command.insert(command.end(), actions.begin(), actions.end());
    return runCommand(command).status == 0;
}

} // namespace dovrel::e2e
