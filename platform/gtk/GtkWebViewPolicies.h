// Thread: UI. Where a WebKitGTK web view asks the core's web-view policy: the engine's policy and
// new-window signals are answered here and nowhere else.
#pragma once

#include "platform/WebViewPolicy.h"

typedef struct _WebKitWebView WebKitWebView;

namespace dovrel {

// Answers `view`'s navigation decisions and new-window requests from `policy`, which outlives it.
void connectWebViewPolicy(WebKitWebView* view, const WebViewPolicy& policy);

} // namespace dovrel
