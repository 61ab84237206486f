// WebKitGTK web view set-up and its bridge hooks.
#include "platform/gtk/GtkNativeWebView.h"

#include "platform/FrameCall.h"
#include "platform/FrameMessage.h"
#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkSupport.h"
#include "platform/gtk/GtkWebViewPolicies.h"

#include <malloc.h>
#include <utility>
#include <webkit2/webkit2.h>

namespace dovrel {
namespace {

constexpr const char* kOwnerKey = "dovrel-native-webview";

// Gives the heap's free memory back to the system a little after refused page input: each refused
// body or call was copied into the heap (by the engine, or while it was collected), and glibc
// keeps large freed blocks once its mmap threshold has grown, so a burst of refusals would leave
// the process as large as its peak. One trim follows each burst, at most a few a second, so a page
// that keeps sending cannot make the shell spend its time trimming. The heap is the process's, so
// is the one pending trim. UI thread.
void trimHeapSoon() {
    static bool pending = false;
    if (pending) {
        return;
    }
    pending = true;
    g_timeout_add(
        250,
        [](gpointer) -> gboolean {
            pending = false;
            malloc_trim(0);
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// Finishes a scheme request with the shell's answer, once. Answers arrive on the UI thread (the
// bridge's responder delivers there), which is where the request must be finished.
class GtkSchemeResponder final : public SchemeResponder {
public:
    explicit GtkSchemeResponder(WebKitURISchemeRequest* request) : request_(gtk::retain(request)) {}

    void respond(SchemeResponse response) override {
        gtk::requireUiThread();
        if (answered_) {
            return;
        }
        answered_ = true;
        finishSchemeRequest(request_.get(), std::move(response));
    }

    void failLoad() override {
        gtk::requireUiThread();
        if (answered_) {
            return;
        }
        answered_ = true;
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "no answer");
        webkit_uri_scheme_request_finish_error(request_.get(), error);
        g_error_free(error);
    }

private:
    gtk::Owned<WebKitURISchemeRequest> request_;
    bool answered_ = false;
};

// Answers a frame's call with the engine's reply to its message, once. A responder that goes
// unanswered lets the message go, and the engine then ends the call in the web process.
class GtkFrameCallResponder final : public SchemeResponder {
public:
    explicit GtkFrameCallResponder(WebKitUserMessage* message) : message_(gtk::retain(message)) {}

    void respond(SchemeResponse response) override {
        reply(encodeFrameAnswer(frameAnswerOf(response)));
    }
    void failLoad() override {
        reply(std::string(kNoFrameAnswer));
        trimHeapSoon();
    }

private:
    void reply(std::string answer) {
        gtk::requireUiThread();
        if (answered_) {
            return;
        }
        answered_ = true;
        auto* bytes = new std::string(std::move(answer));
        GBytes* owned = g_bytes_new_with_free_func(
            bytes->data(), bytes->size(),
            [](gpointer data) { delete static_cast<std::string*>(data); }, bytes);
        GVariant* parameters = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, owned, TRUE);
        g_bytes_unref(owned);
        webkit_user_message_send_reply(
            message_.get(),
            webkit_user_message_new(std::string(kFrameCallName).c_str(), parameters));
    }

    gtk::Owned<WebKitUserMessage> message_;
    bool answered_ = false;
};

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

// Adds `size` bytes to the request's body within the limits; past them the body is dropped
// and the request marked refused. False when refused.
bool collect(SchemeRequest& request, const RequestBodyLimits& limits, const std::uint8_t* data,
             std::size_t size) {
    using Refusal = SchemeRequest::Refusal;
    if (size > limits.maxBody - request.body.size()) {
        request.refusal = Refusal::TooLarge;
    } else if (!request.bodyLease->grow(size)) {
        request.refusal = Refusal::BudgetSpent;
    } else {
        request.body.insert(request.body.end(), data, data + size);
        return true;
    }
    request.dropBody();
    request.bodyLease->release();
    trimHeapSoon(); // what was collected, up to the limit, was freed
    return false;
}

enum class BodyRead { Complete, Pending };

// Collects what `stream` has without waiting. Complete when that reached the end of the stream
// or the body was refused.
BodyRead readAvailable(GInputStream* stream, SchemeRequest& request,
                       const RequestBodyLimits& limits) {
    if (!G_IS_POLLABLE_INPUT_STREAM(stream) ||
        !g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(stream))) {
        return BodyRead::Pending;
    }
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        const gssize n = g_pollable_input_stream_read_nonblocking(
            G_POLLABLE_INPUT_STREAM(stream), buffer, sizeof buffer, nullptr, nullptr);
        if (n == 0) {
            return BodyRead::Complete;
        }
        if (n < 0) {
            return BodyRead::Pending; // would block, or an error the asynchronous reader reports
        }
        if (!collect(request, limits, buffer, std::size_t(n))) {
            return BodyRead::Complete;
        }
    }
}

} // namespace

void finishSchemeRequest(WebKitURISchemeRequest* request, SchemeResponse response) {
    const gsize length = response.body.size();
    // The body moves into the bytes object: large answers are not copied again.
    auto* owned = new std::vector<std::uint8_t>(std::move(response.body));
    const gtk::OwnedBytes bytes(g_bytes_new_with_free_func(
        owned->data(), length,
        [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned));
    const auto stream = gtk::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    const auto answer = gtk::adopt(webkit_uri_scheme_response_new(stream.get(), gint64(length)));
    webkit_uri_scheme_response_set_status(answer.get(), guint(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
        }
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// Reads a scheme request's body stream to its end without blocking the UI thread.
struct SchemeBodyReader {
    gtk::Owned<WebKitURISchemeRequest> request;
    gtk::Owned<GInputStream> stream;
    SchemeRequest collected;
    RequestBodyLimits limits;
    SchemeResponse answerWithoutWebView;

    static void start(WebKitURISchemeRequest* request, GInputStream* stream,
                      SchemeRequest collected, RequestBodyLimits limits,
                      SchemeResponse answerWithoutWebView) {
        auto* reader =
            new SchemeBodyReader{gtk::retain(request), gtk::retain(stream), std::move(collected),
                                 std::move(limits), std::move(answerWithoutWebView)};
        reader->readMore();
    }

    void readMore() {
        g_input_stream_read_bytes_async(stream.get(), 64 * 1024, G_PRIORITY_DEFAULT, nullptr,
                                        &SchemeBodyReader::onRead, this);
    }

    static void onRead(GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<SchemeBodyReader> self(static_cast<SchemeBodyReader*>(data));
        GError* raw = nullptr;
        const gtk::OwnedBytes bytes(
            g_input_stream_read_bytes_finish(self->stream.get(), result, &raw));
        const gtk::OwnedError error(raw);
        if (!bytes) {
            webkit_uri_scheme_request_finish_error(self->request.get(), error.get());
            return;
        }
        gsize size = 0;
        const auto* data8 = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes.get(), &size));
        const bool more = size > 0 && collect(self->collected, self->limits, data8, size);
        if (more) {
            self.release()->readMore();
            return;
        }
        // The web view may have gone while the body was read.
        if (GtkNativeWebView* owner = GtkNativeWebView::fromRequest(self->request.get())) {
            owner->dispatchSchemeRequest(self->request.get(), std::move(self->collected));
        } else {
            finishSchemeRequest(self->request.get(), std::move(self->answerWithoutWebView));
        }
    }
};

GtkNativeWebView::GtkNativeWebView(WebKitWebContext* context, GtkNativeWindow& window,
                                   const WebViewOptions& options, WebViewObserver& observer)
    : observer_(observer), label_(options.label), requestBodies_(options.requestBodies),
      invokeKey_(options.invokeKey), answerWithoutWebView_(options.answerWithoutWebView) {
    gtk::requireUiThread();
    WebKitUserContentManager* contentManager = webkit_user_content_manager_new();
    contentManager_ = gtk::adopt(contentManager);
    for (const UserScript& script : options.userScripts) {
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
        gtk_widget_destroy(GTK_WIDGET(view_));
    }
}

void GtkNativeWebView::onViewDestroyed(GtkWidget*, GtkNativeWebView* self) {
    self->fileDrop_.reset();
    g_object_set_data(G_OBJECT(self->view_), kOwnerKey, nullptr);
    g_signal_handlers_disconnect_by_data(self->view_, self);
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

void GtkNativeWebView::handleSchemeRequest(WebKitURISchemeRequest* request) {
    gtk::requireUiThread();
    SchemeRequest collected;
    collected.document = document_;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    collected.method = method != nullptr ? method : "GET";
    collected.url = webkit_uri_scheme_request_get_uri(request);
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        SoupMessageHeadersIter it;
        soup_message_headers_iter_init(&it, headers);
        const char* name = nullptr;
        const char* value = nullptr;
        while (soup_message_headers_iter_next(&it, &name, &value)) {
            collected.headers.emplace_back(name, value);
        }
    }
    const auto body = gtk::adopt(webkit_uri_scheme_request_get_http_body(request));
    if (!body) {
        dispatchSchemeRequest(request, std::move(collected));
        return;
    }
    // The body is most often already here: read what can be read without waiting, and wait
    // for the rest without blocking the UI thread.
    collected.bodyLease = std::make_shared<ByteBudget::Lease>(requestBodies_.inFlight);
    if (readAvailable(body.get(), collected, requestBodies_) == BodyRead::Complete) {
        dispatchSchemeRequest(request, std::move(collected));
        return;
    }
    SchemeBodyReader::start(request, body.get(), std::move(collected), requestBodies_,
                            answerWithoutWebView_);
}

void GtkNativeWebView::dispatchSchemeRequest(WebKitURISchemeRequest* request,
                                             SchemeRequest collected) {
    observer_.onSchemeRequest(*this, std::move(collected),
                              std::make_unique<GtkSchemeResponder>(request));
}

int GtkNativeWebView::onUserMessage(WebKitWebView*, WebKitUserMessage* message,
                                    GtkNativeWebView* self) {
    const std::string_view name = webkit_user_message_get_name(message);
    if (name != kFrameMessageName && name != kFrameCallName) {
        return FALSE; // not the extension's
    }
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (self->view_ == nullptr || parameters == nullptr ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
        return TRUE;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(parameters, &size, 1));
    if (name == kFrameCallName) {
        self->handleFrameCall(message, std::string_view(bytes, size));
        return TRUE;
    }
    auto decoded = decodeFrameMessage(std::string_view(bytes, size));
    if (!decoded) {
        self->observer_.onFrameInputRefused(*self, decoded.error());
        return TRUE;
    }
    // Judged by the frame that posted; answered in the main frame's committed document (never
    // a load that is still pending, whose page does not exist yet). The texts are views of the
    // engine's message: the shell judges their sizes before it copies anything.
    self->observer_.onScriptMessage(*self, decoded->body, decoded->frameUrl, self->document_);
    return TRUE;
}

// A frame's call: the request it stands for, within the same body limits as the scheme's,
// answered through the engine's reply to the message. The engine's message is held until the
// call is answered (the reply needs it), so the request's body is a view of it, and the whole
// message is charged to the budget while it is held.
void GtkNativeWebView::handleFrameCall(WebKitUserMessage* message, std::string_view bytes) {
    auto responder = std::make_unique<GtkFrameCallResponder>(message);
    auto decoded = decodeFrameCall(bytes, invokeKey_);
    if (!decoded) {
        observer_.onFrameInputRefused(*this, decoded.error());
        responder->failLoad();
        return;
    }
    std::shared_ptr<const void> held(g_object_ref(message), g_object_unref);
    SchemeRequest request = schemeRequestOf(std::move(*decoded), std::move(held));
    request.document = document_;
    request.bodyLease = std::make_shared<ByteBudget::Lease>(requestBodies_.inFlight);
    using Refusal = SchemeRequest::Refusal;
    if (request.bodyBytes().size() > requestBodies_.maxBody) {
        request.refusal = Refusal::TooLarge;
    } else if (!request.bodyLease->grow(bytes.size())) {
        request.refusal = Refusal::BudgetSpent;
    }
    if (request.refusal != Refusal::None) {
        request.dropBody();
        trimHeapSoon();
    }
    observer_.onSchemeRequest(*this, std::move(request), std::move(responder));
}

} // namespace dovrel
