// Thread: UI. Where a WebKitGTK web view asks the core's web-view policy: the engine's policy and
// new-window signals are answered here and nowhere else.
#pragma once

#include "platform/WebViewPolicy.h"

typedef struct _WebKitWebView WebKitWebView;

namespace dovrel {

// Answers `view`'s navigation decisions, new-window requests, dialogs and downloads from `policy`,
// which outlives it, and follows its answer when the view's content process ends.
void connectWebViewPolicy(WebKitWebView* view, WebViewPolicy& policy);

// Ends `view`'s content process now, with nothing told to its policy: a view that is taken down
// (the program ending) leaves no page process behind, not one still running a page's script.
void endWebProcessQuietly(WebKitWebView* view);

} // namespace dovrel
