// The WebKitGTK web view: its settings and scripts, the committed document it tracks, and its
// place in the window. What pages send it is handled beside it: the custom schemes' requests in
// GtkSchemeRequests.cpp, what frames post and call in GtkFrameCalls.cpp.
#include "platform/gtk/GtkNativeWebView.h"

#include "platform/UserScripts.h"
#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkSupport.h"
#include "platform/gtk/GtkWebViewPolicies.h"

#include <utility>
#include <webkit2/webkit2.h>

namespace dovrel {
namespace {

constexpr const char* kOwnerKey = "dovrel-native-webview";

void configureSettings(WebKitSettings* settings) {
    g_object_set(settings,
                 // Pages run script; media may start without a user gesture.
                 "enable-javascript", TRUE, "media-playback-requires-user-gesture", FALSE,
                 // Element full screen; Tab also moves focus through links.
                 "enable-fullscreen", TRUE, "enable-tabs-to-links", TRUE,
                 // Pages may ask for the camera and microphone (the policy answers).
                 "enable-media-stream", TRUE,
                 // No inspector or developer tools, no back/forward swipes.
                 "enable-developer-extras", FALSE, "enable-back-forward-navigation-gestures", FALSE,
                 // Back and Forward load their page anew: a page restored from the page cache
                 // keeps its old document, whose frame functions no longer speak for it, while
                 // the shell sees a new commit and drops that document's subscriptions.
                 "enable-page-cache", FALSE, nullptr);
}

} // namespace

GtkNativeWebView::GtkNativeWebView(WebKitWebContext* context, GtkNativeWindow& window,
                                   const WebViewOptions& options, WebViewObserver& observer)
    : observer_(observer), label_(options.label), requestBodies_(options.requestBodies),
      invokeKey_(options.invokeKey), answerWithoutWebView_(options.answerWithoutWebView) {
    gtk::requireUiThread();
    WebKitUserContentManager* contentManager = webkit_user_content_manager_new();
    contentManager_ = gtk::adopt(contentManager);
    for (const UserScript& script : joinForInstallation(options.userScripts)) {
        WebKitUserScript* user =
            webkit_user_script_new(script.source.c_str(),
                                   script.mainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                        : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(contentManager, user);
        webkit_user_script_unref(user);
    }

    const auto settings = gtk::adopt(webkit_settings_new());
    configureSettings(settings.get());
    if (options.inspector) {
        // Page development: the inspector on the context menu (and Ctrl+Shift+I), and the
        // page's console messages on standard error.
        g_object_set(settings.get(), "enable-developer-extras", TRUE,
                     "enable-write-console-messages-to-stdout", TRUE, nullptr);
    }
    // Media with sound starts by itself too: the engine's own policy lets only silent media
    // play without a gesture, whatever the settings say.
    const auto policies = gtk::adopt(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    view_ = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", contentManager,
        "settings", settings.get(), "website-policies", policies.get(), nullptr));
    g_object_set_data(G_OBJECT(view_), kOwnerKey, this);
    g_signal_connect(view_, "destroy", G_CALLBACK(onViewDestroyed), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view_, "notify::uri", G_CALLBACK(onUriChanged), this);
    // Frames post through the function the web process extension gives them (the context loaded
    // it for this function), each message with its frame's URL.
    if (!options.framePostFunction.empty()) {
        g_signal_connect(view_, "user-message-received", G_CALLBACK(onUserMessage), this);
    }
    if (options.policy != nullptr) {
        connectWebViewPolicy(view_, *options.policy);
        policy_ = options.policy;
    }

    // Files dragged over the page are the shell's: the window reports them as its events.
    if (options.dragDropEnabled) {
        fileDrop_ =
            std::make_unique<GtkFileDrop>(GTK_WIDGET(view_), [&window](const FileDragEvent& drag) {
                window.reportFileDrag(drag);
            });
    }

    // The view fills the window's content area below the menu bar and follows its size.
    gtk_box_pack_end(GTK_BOX(window.contentArea()), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_widget_show(GTK_WIDGET(view_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    webkit_web_view_load_uri(view_, options.url.c_str());
}

GtkNativeWebView::~GtkNativeWebView() {
    gtk::requireUiThread();
    g_signal_handlers_disconnect_by_data(contentManager_.get(), this);
    fileDrop_.reset();
    if (view_ != nullptr) {
        g_object_set_data(G_OBJECT(view_), kOwnerKey, nullptr);
        g_signal_handlers_disconnect_by_data(view_, this);
        endWebProcessQuietly(view_);
        gtk_widget_destroy(GTK_WIDGET(view_));
    }
}

void GtkNativeWebView::onViewDestroyed(GtkWidget*, GtkNativeWebView* self) {
    self->fileDrop_.reset();
    g_object_set_data(G_OBJECT(self->view_), kOwnerKey, nullptr);
    g_signal_handlers_disconnect_by_data(self->view_, self);
    endWebProcessQuietly(self->view_);
    self->view_ = nullptr;
}

void GtkNativeWebView::onLoadChanged(WebKitWebView* view, int event, GtkNativeWebView* self) {
    if (event != WEBKIT_LOAD_COMMITTED) {
        return; // a load that starts, fails or is cancelled leaves the document as it is
    }
    const char* uri = webkit_web_view_get_uri(view);
    self->committedUrl_ = uri != nullptr ? uri : "";
    ++self->document_;
    self->observer_.onDocumentCommitted(*self);
}

void GtkNativeWebView::onUriChanged(WebKitWebView* view, void*, GtkNativeWebView* self) {
    // With no load in progress the URI changes only within the document (a fragment,
    // history.pushState): same origin, same document.
    if (self->document_ == 0 || webkit_web_view_is_loading(view)) {
        return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    self->committedUrl_ = uri != nullptr ? uri : "";
}

void GtkNativeWebView::loadUrl(const std::string& url) {
    gtk::requireUiThread();
    if (view_ != nullptr) {
        webkit_web_view_load_uri(view_, url.c_str());
    }
}

void GtkNativeWebView::evaluateScript(const std::string& script) {
    gtk::requireUiThread();
    if (view_ == nullptr) {
        return;
    }
    webkit_web_view_evaluate_javascript(view_, script.data(), gssize(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

namespace {

// The view's allocation in its window, scaled to physical pixels.
std::pair<PhysicalPosition, PhysicalSize> physicalAllocation(WebKitWebView* view) {
    if (view == nullptr) {
        return {};
    }
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(view), &a);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view));
    return {toPhysical(LogicalPosition{double(a.x), double(a.y)}, scale),
            toPhysical(LogicalSize{double(a.width), double(a.height)}, scale)};
}

} // namespace

PhysicalPosition GtkNativeWebView::position() const {
    gtk::requireUiThread();
    return physicalAllocation(view_).first;
}

PhysicalSize GtkNativeWebView::size() const {
    gtk::requireUiThread();
    return physicalAllocation(view_).second;
}

GtkNativeWebView* GtkNativeWebView::fromView(WebKitWebView* view) {
    return static_cast<GtkNativeWebView*>(g_object_get_data(G_OBJECT(view), kOwnerKey));
}

GtkNativeWebView* GtkNativeWebView::fromRequest(WebKitURISchemeRequest* request) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    if (view == nullptr) {
        return nullptr;
    }
    return static_cast<GtkNativeWebView*>(g_object_get_data(G_OBJECT(view), kOwnerKey));
}

} // namespace dovrel
