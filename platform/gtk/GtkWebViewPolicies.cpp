// The engine's policy questions, answered from the core's web-view policy.
#include "platform/gtk/GtkWebViewPolicies.h"

#include "platform/gtk/GtkSupport.h"

#include <webkit2/webkit2.h>

namespace dovrel {
namespace {

void apply(WebKitPolicyDecision* decision, NavigationDecision answer) {
    switch (answer) {
    case NavigationDecision::Allow:
        webkit_policy_decision_use(decision);
        break;
    case NavigationDecision::Download:
        webkit_policy_decision_download(decision);
        break;
    case NavigationDecision::Cancel:
        webkit_policy_decision_ignore(decision);
        break;
    }
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, const WebViewPolicy* policy) {
    gtk::requireUiThread();
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return FALSE; // responses keep the engine's answer until downloads are the shell's
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // WebKitGTK's navigation actions do not say whether the engine would download: the
    // response decision sees that.
    apply(decision, policy->navigation(uri != nullptr ? uri : "", false));
    return TRUE;
}

// A page asks for a new window (target=_blank, window.open): the shell makes windows only from
// its settings, so none opens and window.open gives the page no window.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    gtk::requireUiThread();
    return nullptr;
}

} // namespace

void connectWebViewPolicy(WebKitWebView* view, const WebViewPolicy& policy) {
    gtk::requireUiThread();
    auto* data = const_cast<WebViewPolicy*>(&policy);
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), data);
    g_signal_connect(view, "create", G_CALLBACK(onCreate), nullptr);
}

} // namespace dovrel
