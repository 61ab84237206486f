// Page helpers: load a document at any origin, evaluate page code and read its JSON result.
#pragma once

#include "base/Error.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace dovrel::e2e {

using namespace std::chrono_literals;

// Loads `html` as if it came from `baseUri` (no network), and waits until it has loaded.
bool loadHtml(WebKitWebView* view, const std::string& html, const std::string& baseUri,
              std::chrono::milliseconds timeout = 15s);

// Waits until the main frame shows `uri` and nothing is loading.
bool waitForPageAt(WebKitWebView* view, const std::string& uri,
                   std::chrono::milliseconds timeout = 15s);

// Waits until the current load has finished (successfully or not).
bool waitForLoad(WebKitWebView* view, std::chrono::milliseconds timeout = 15s);

// Runs `functionBody` as the body of an async function in the page's main frame, awaits its
// result and returns it as JSON (undefined becomes null). A thrown error is an error value.
Result<nlohmann::json> evaluate(WebKitWebView* view, const std::string& functionBody,
                                std::chrono::milliseconds timeout = 15s);

// `code` with `values` in scope as `testValues`, in a block of its own: what a case hands the
// page travels as JSON (a JavaScript expression with the same value), never as C++ text spliced
// into the code.
std::string withTestValues(const nlohmann::json& values, std::string_view code);

// Runs xdotool at (x, y) of the web view, as the X server places its window ("Dovrel"), with
// `actions` after the move, such as {"click", "1"}: the user's own input. False when the window
// is not found or xdotool fails.
bool actAtViewPoint(WebKitWebView* view, int x, int y, const std::vector<std::string>& actions);

// Evaluates the page expression `condition` until it is truthy; false on timeout.
bool waitUntilPage(WebKitWebView* view, const std::string& condition,
                   std::chrono::milliseconds timeout = 15s);

} // namespace dovrel::e2e
