// Thread: UI. A WebKitWebView inside a GtkNativeWindow: its configuration, its custom-scheme
// requests and its frames' messages, and script evaluation.
#pragma once

#include "platform/NativeWebView.h"
#include "platform/gtk/GtkFileDrop.h"
#include "platform/gtk/GtkSupport.h"

#include <memory>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitUserMessage WebKitUserMessage;
typedef struct _GtkWidget GtkWidget;

namespace dovrel {

class GtkNativeWindow;

// Finishes a scheme request with `response`. UI thread.
void finishSchemeRequest(WebKitURISchemeRequest* request, SchemeResponse response);

class GtkNativeWebView final : public NativeWebView {
public:
    GtkNativeWebView(WebKitWebContext* context, GtkNativeWindow& window,
                     const WebViewOptions& options, WebViewObserver& observer);
    ~GtkNativeWebView() override;

    GtkNativeWebView(const GtkNativeWebView&) = delete;
    GtkNativeWebView& operator=(const GtkNativeWebView&) = delete;

    const std::string& label() const override { return label_; }
    std::string url() const override { return committedUrl_; }
    DocumentNumber document() const override { return document_; }
    void loadUrl(const std::string& url) override;
    void evaluateScript(const std::string& script) override;
    PhysicalPosition position() const override;
    PhysicalSize size() const override;

    // The engine's view; null once the window took it down.
    WebKitWebView* view() const { return view_; }

    // The web view that a scheme request came from, if it is one of ours.
    static GtkNativeWebView* fromRequest(WebKitURISchemeRequest* request);
    // The shell's web view of an engine view; null for another one.
    static GtkNativeWebView* fromView(WebKitWebView* view);
    // Collects the request's body, then hands the request to the observer.
    void handleSchemeRequest(WebKitURISchemeRequest* request);

private:
    static int onUserMessage(WebKitWebView*, WebKitUserMessage* message, GtkNativeWebView* self);
    void handleFrameCall(WebKitUserMessage* message, std::string_view bytes);
    static void onViewDestroyed(GtkWidget*, GtkNativeWebView* self);
    static void onLoadChanged(WebKitWebView* view, int event, GtkNativeWebView* self);
    static void onUriChanged(WebKitWebView* view, void*, GtkNativeWebView* self);
    void dispatchSchemeRequest(WebKitURISchemeRequest* request, SchemeRequest collected);
    friend struct SchemeBodyReader;

    WebViewObserver& observer_;
    std::string label_;
    WebKitWebView* view_ = nullptr;
    gtk::Owned<WebKitUserContentManager> contentManager_;
    std::unique_ptr<GtkFileDrop> fileDrop_; // while file drops go to the shell
    // The engine's own URI changes as soon as a load starts; these follow the document that is
    // actually in the main frame, which is the one that sends requests.
    std::string committedUrl_;
    DocumentNumber document_ = 0;
    RequestBodyLimits requestBodies_;
    std::string invokeKey_;           // frame calls whose headers lack it are refused unparsed
    WebViewPolicy* policy_ = nullptr; // told of the user's gestures in the main frame
    SchemeResponse answerWithoutWebView_;
};

} // namespace dovrel
