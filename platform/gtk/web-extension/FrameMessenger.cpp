// The web process extension: loaded by the engine into every web process of the program, it gives
// each frame the functions that post a message and make a call to the shell. A message goes to
// the web view with the address of the frame's document, a call with its origin, each as the
// document itself reads them: the engine's own script-message handler does not say which frame
// posted. A call's answer comes back as the engine's reply to its message and is handed to the
// frame's reply function: JSON as its text, flagged for the caller to parse; text; or an
// ArrayBuffer.
#include "base/ErrorLine.h"
#include "platform/FrameMessage.h"
#include "platform/gtk/GLibOwners.h"
#include "platform/gtk/web-extension/WebExtensionBuildId.h"

#include <cstring>
#include <memory>
#include <string>
#include <webkit2/webkit-web-extension.h>

namespace {

using dovrel::decodeFrameAnswerName;
using dovrel::decodeWebExtensionSettings;
using dovrel::encodeFrameCall;
using dovrel::encodeFrameMessage;
using dovrel::FrameAnswerKind;

// Set once at initialisation; the web process loads one extension instance.
WebKitWebExtension* gExtension = nullptr;
std::string gPostFunction;
std::string gCallFunction;
// A script world of the extension's own: no page or parent script reaches into it, so what a
// document's `self.origin` and `location` say there is the document's, whatever the page's own
// scripts replaced or shadowed.
WebKitScriptWorld* gPrivateWorld = nullptr;

// Each new document of a frame gets a new generation: a function kept from an earlier document
// (by another frame that held it) no longer speaks for the frame.
constexpr const char* kGenerationKey = "dovrel-document-generation";

guint generationOf(WebKitFrame* frame) {
    return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(frame), kGenerationKey));
}

// What one frame document's function knows: its page, its frame, its generation, and what the
// document is (its address for posts, its origin for calls), read by the document itself when
// the function was made: not from the frame's loader, which reports the address of a navigation
// still pending, and not at call time, when a page that wrote into the frame (document.open)
// would have given it the writer's address.
struct Binding {
    guint64 pageId;
    dovrel::gtk::Owned<WebKitFrame> frame;
    guint generation;
    std::string document; // the address (posts) or the origin (calls)
    // What its posts or its calls have in flight: counted by the function and by each call until
    // its answer comes (each post until the shell has taken it), so that no frame can make the
    // shell hold what it sends without bound.
    std::shared_ptr<dovrel::InFlight> inFlight;
};

void releaseBinding(gpointer data) {
    delete static_cast<Binding*>(data);
}

// The page of a binding whose frame still shows the document it was made for.
WebKitWebPage* livePage(const Binding* binding) {
    if (generationOf(binding->frame.get()) != binding->generation) {
        return nullptr; // a document the frame has left
    }
    return webkit_web_extension_get_page(gExtension, binding->pageId); // null while taken down
}

WebKitUserMessage* userMessage(std::string_view name, std::string bytes) {
    return webkit_user_message_new(std::string(name).c_str(),
                                   dovrel::gtk::byteStringOf(std::move(bytes)));
}

std::string textOf(JSCValue* value) {
    const dovrel::gtk::OwnedString text(jsc_value_to_string(value));
    return text != nullptr ? text.get() : "";
}

// A post the UI process has not taken yet: what it counts of its document's posts in flight. The
// shell takes a post as soon as it arrives and leaves it unanswered, which the engine answers as
// a message nobody took: that ends it here.
struct PendingPost {
    std::shared_ptr<dovrel::InFlight> posts;
    std::size_t bytes;

    ~PendingPost() { posts->give(bytes); }
};

void onPostTaken(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<PendingPost> pending(static_cast<PendingPost*>(data));
    const auto reply = dovrel::gtk::adopt(
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr));
}

void post(JSCValue* value, Binding* binding) {
    if (!jsc_value_is_string(value)) {
        return; // not a text: not a bridge message
    }
    WebKitWebPage* page = livePage(binding);
    if (page == nullptr) {
        return;
    }
    // Bounded as calls are, so that no frame can make the shell hold its posts without bound: a
    // post past the bound throws in the frame and sends nothing.
    std::string text = textOf(value);
    const std::size_t size = binding->document.size() + text.size();
    if (!binding->inFlight->take(size, dovrel::kMaxFramePostsInFlight,
                                 dovrel::kMaxFramePostBytesInFlight)) {
        JSCContext* context = jsc_value_get_context(value);
        jsc_context_throw(context, dovrel::framePostsRefusedText().c_str());
        return;
    }
    // Answers reach the page as scripts the shell evaluates; the reply only says it was taken.
    webkit_web_page_send_message_to_view(
        page, userMessage(dovrel::kFrameMessageName, encodeFrameMessage(binding->document, text)),
        nullptr, onPostTaken, new PendingPost{binding->inFlight, size});
}

// A call waiting for its answer: the frame's reply function, kept alive until then, and what the
// call counts of its document's calls in flight.
struct PendingCall {
    dovrel::gtk::Owned<JSCValue> reply;
    std::shared_ptr<dovrel::InFlight> calls;
    std::size_t bytes;

    ~PendingCall() { calls->give(bytes); }
};

// Hands (ok, value) to the page's reply function. What the page's function throws is the page's:
// it does not travel further.
void settle(JSCValue* reply, bool ok, JSCValue* value) {
    JSCContext* context = jsc_value_get_context(reply);
    const dovrel::gtk::Owned<JSCValue> returned(jsc_value_function_call(
        reply, G_TYPE_BOOLEAN, gboolean(ok), JSC_TYPE_VALUE, value, G_TYPE_NONE));
    jsc_context_clear_exception(context);
}

void refuse(JSCValue* reply, const std::string& text) {
    const auto value =
        dovrel::gtk::adopt(jsc_value_new_string(jsc_value_get_context(reply), text.c_str()));
    settle(reply, false, value.get());
}

// A JSON answer goes to the reply function as its text, with a third argument of true: the
// caller parses it (and a text that does not parse is the call's failure, with the parser's
// words). Text crosses as a plain string, where a parsed value would need one of the GLib
// wrapper objects that with many calls in flight are a large part of the page's thread. A text
// that holds a NUL byte could not cross whole, and is refused here.
void settleJson(JSCValue* reply, bool ok, std::string_view body) {
    if (body.find('\0') != std::string_view::npos) {
        refuse(reply, "JSON Parse error: the answer holds a NUL byte");
        return;
    }
    const std::string text(body);
    const dovrel::gtk::Owned<JSCValue> returned(
        jsc_value_function_call(reply, G_TYPE_BOOLEAN, gboolean(ok), G_TYPE_STRING, text.c_str(),
                                G_TYPE_BOOLEAN, TRUE, G_TYPE_NONE));
    jsc_context_clear_exception(jsc_value_get_context(reply));
}

// The answer as the page's value: text, or an ArrayBuffer (JSON goes by settleJson). The engine
// refuses buffers over memory it does not own in its web processes, so the bytes are copied into
// one of its own.
dovrel::gtk::Owned<JSCValue> answerValue(JSCContext* context, FrameAnswerKind kind,
                                         std::string_view body) {
    if (kind == FrameAnswerKind::Text) {
        const dovrel::gtk::OwnedBytes text(g_bytes_new(body.data(), body.size()));
        return dovrel::gtk::adopt(jsc_value_new_string_from_bytes(context, text.get()));
    }
    // The frame's own ArrayBuffer constructor: a page that replaced it gets what its replacement
    // makes, or undefined, and never a write past a buffer.
    const auto constructor = dovrel::gtk::adopt(jsc_context_get_value(context, "ArrayBuffer"));
    auto buffer =
        dovrel::gtk::adopt(jsc_value_is_constructor(constructor.get())
                               ? jsc_value_constructor_call(constructor.get(), G_TYPE_UINT64,
                                                            guint64(body.size()), G_TYPE_NONE)
                               : nullptr);
    if (buffer == nullptr || !jsc_value_is_array_buffer(buffer.get())) {
        jsc_context_clear_exception(context);
        return dovrel::gtk::adopt(jsc_value_new_undefined(context));
    }
    gsize size = 0;
    void* data = jsc_value_array_buffer_get_data(buffer.get(), &size);
    if (data != nullptr && size == body.size()) {
        std::memcpy(data, body.data(), size);
    }
    return buffer;
}

void onCallAnswered(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
    const auto reply = dovrel::gtk::adopt(
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr));
    GVariant* parameters =
        reply != nullptr ? webkit_user_message_get_parameters(reply.get()) : nullptr;
    // No answer (a call the shell drops) and a page that has gone leave the reply uncalled.
    const auto head = reply != nullptr
                          ? decodeFrameAnswerName(webkit_user_message_get_name(reply.get()))
                          : std::nullopt;
    if (head && parameters != nullptr &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
        gsize size = 0;
        const auto* bytes =
            static_cast<const char*>(g_variant_get_fixed_array(parameters, &size, 1));
        const std::string_view body(bytes, size);
        JSCValue* replyFunction = pending->reply.get();
        if (head->kind == FrameAnswerKind::Json) {
            settleJson(replyFunction, head->ok, body);
        } else {
            settle(replyFunction, head->ok,
                   answerValue(jsc_value_get_context(replyFunction), head->kind, body).get());
        }
    }
}

// call(url, headers, body, reply): the request's address, its headers as JSON text of
// [name, value] pairs, its body (text, or an ArrayBuffer or Uint8Array of bytes), and the
// function given (ok, value) once the answer comes, or (ok, text, true) for a JSON answer. Anything
// else is not a bridge call. The address and the headers arrive as the engine's own text of the two
// values (null is none): taken as text by the engine, they cross without the wrapper objects a
// value would need, which with many calls in flight is a twentieth of the page's thread.
void call(const char* url, const char* headers, JSCValue* body, JSCValue* reply, Binding* binding) {
    if (url == nullptr || headers == nullptr || !jsc_value_is_function(reply)) {
        return;
    }
    std::string_view bytes;
    std::string text;
    if (jsc_value_is_string(body)) {
        text = textOf(body);
        bytes = text;
    } else if (jsc_value_is_array_buffer(body)) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(jsc_value_array_buffer_get_data(body, &size));
        bytes = std::string_view(data, data != nullptr ? size : 0);
    } else if (jsc_value_is_typed_array(body) &&
               jsc_value_typed_array_get_type(body) == JSC_TYPED_ARRAY_UINT8) {
        gsize length = 0;
        const auto* data = static_cast<const char*>(jsc_value_typed_array_get_data(body, &length));
        bytes = std::string_view(data, data != nullptr ? length : 0);
    } else {
        return;
    }
    WebKitWebPage* page = livePage(binding);
    if (page == nullptr) {
        return;
    }
    // Judged before the message is made: a call past the bound copies nothing.
    const std::string_view urlText = url;
    const std::string_view headerText = headers;
    const std::size_t size =
        binding->document.size() + urlText.size() + headerText.size() + bytes.size();
    if (!binding->inFlight->take(size, dovrel::kMaxFrameCallsInFlight,
                                 dovrel::kMaxFrameCallBytesInFlight)) {
        refuse(reply, dovrel::frameCallsRefusedText());
        return;
    }
    auto* pending = new PendingCall{dovrel::gtk::retain(reply), binding->inFlight, size};
    webkit_web_page_send_message_to_view(
        page,
        userMessage(dovrel::kFrameCallName,
                    encodeFrameCall(binding->document, urlText, headerText, bytes)),
        nullptr, onCallAnswered, pending);
}

// Defines `name` on the frame's global object: not writable, enumerable or configurable, so no
// script of the frame replaces it.
void defineOnGlobal(JSCContext* context, const std::string& name,
                    dovrel::gtk::Owned<JSCValue> function) {
    const auto global = dovrel::gtk::adopt(jsc_context_get_global_object(context));
    jsc_value_object_define_property_data(global.get(), name.c_str(), JSCValuePropertyFlags(0),
                                          function.get());
}

// What a frame's document is, as the document itself reads it in the extension's own world: its
// origin (serialised, "null" when opaque: a sandboxed frame, a sandboxing response, a data: URL)
// and its address. A document that cannot be read is taken for an opaque about:blank, which is
// granted nothing.
struct DocumentIdentity {
    std::string origin = "null";
    std::string address = "about:blank";
};

DocumentIdentity identityOf(WebKitFrame* frame) {
    DocumentIdentity identity;
    const auto context =
        dovrel::gtk::adopt(webkit_frame_get_js_context_for_script_world(frame, gPrivateWorld));
    const auto read = dovrel::gtk::adopt(
        jsc_context_evaluate(context.get(), "[String(self.origin), String(location.href)]", -1));
    if (read != nullptr && jsc_value_is_array(read.get())) {
        const auto origin =
            dovrel::gtk::adopt(jsc_value_object_get_property_at_index(read.get(), 0));
        const auto address =
            dovrel::gtk::adopt(jsc_value_object_get_property_at_index(read.get(), 1));
        if (jsc_value_is_string(origin.get()) && jsc_value_is_string(address.get())) {
            identity.origin = textOf(origin.get());
            identity.address = textOf(address.get());
        }
    }
    if (identity.origin.empty()) {
        identity.origin = "null";
    }
    if (identity.address.empty()) {
        identity.address = "about:blank";
    }
    jsc_context_clear_exception(context.get());
    return identity;
}

// The user's clicks and key presses that the main frame's own document receives, reported to the
// web view: a download that a main-frame navigation leads to needs one. Heard by capture listeners
// in the extension's own world, which no page script reaches or removes; a click into a frame
// is that frame's document's event and never reaches them, and script-made events are not
// trusted.
void reportGesture(WebKitWebPage* page) {
    webkit_web_page_send_message_to_view(
        page, userMessage(dovrel::kMainFrameGestureName, std::string()), nullptr, nullptr, nullptr);
}

void listenForGestures(WebKitWebPage* page, WebKitFrame* frame) {
    const auto context =
        dovrel::gtk::adopt(webkit_frame_get_js_context_for_script_world(frame, gPrivateWorld));
    const auto report = dovrel::gtk::adopt(jsc_value_new_function(
        context.get(), nullptr, G_CALLBACK(reportGesture), page, nullptr, G_TYPE_NONE, 0));
    const auto listen = dovrel::gtk::adopt(jsc_context_evaluate(context.get(), R"((report) => {
        for (const type of ['click', 'auxclick', 'keydown'])
          addEventListener(type, (e) => { if (e.isTrusted) report(); }, true);
      })",
                                                                -1));
    if (listen != nullptr && jsc_value_is_function(listen.get())) {
        const dovrel::gtk::Owned<JSCValue> done(
            jsc_value_function_call(listen.get(), JSC_TYPE_VALUE, report.get(), G_TYPE_NONE));
    }
    jsc_context_clear_exception(context.get());
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
    const guint generation = generationOf(frame) + 1;
    g_object_set_data(G_OBJECT(frame), kGenerationKey, GUINT_TO_POINTER(generation));

    const DocumentIdentity identity = identityOf(frame);
    if (webkit_frame_is_main_frame(frame)) {
        listenForGestures(page, frame);
    }
    const auto context =
        dovrel::gtk::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    const guint64 pageId = webkit_web_page_get_id(page);
    // Each function owns its binding: the engine releases it with the function.
    auto* posting = new Binding{pageId, dovrel::gtk::retain(frame), generation, identity.address,
                                std::make_shared<dovrel::InFlight>()};
    defineOnGlobal(context.get(), gPostFunction,
                   dovrel::gtk::adopt(jsc_value_new_function(
                       context.get(), gPostFunction.c_str(), G_CALLBACK(post), posting,
                       releaseBinding, G_TYPE_NONE, 1, JSC_TYPE_VALUE)));
    auto* calling = new Binding{pageId, dovrel::gtk::retain(frame), generation, identity.origin,
                                std::make_shared<dovrel::InFlight>()};
    defineOnGlobal(
        context.get(), gCallFunction,
        dovrel::gtk::adopt(jsc_value_new_function(
            context.get(), gCallFunction.c_str(), G_CALLBACK(call), calling, releaseBinding,
            G_TYPE_NONE, 4, G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE)));
}

} // namespace

extern "C" G_MODULE_EXPORT void
webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                               const GVariant* userData) {
    GVariant* data = const_cast<GVariant*>(userData);
    if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE_BYTESTRING)) {
        dovrel::writeErrorLine("web extension: started without settings; not started");
        return;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(data, &size, 1));
    auto settings = decodeWebExtensionSettings(std::string_view(bytes, size));
    if (!settings) {
        dovrel::writeErrorLine("web extension: " + settings.error().description + "; not started");
        return;
    }
    if (settings->buildId != dovrel::kWebExtensionBuildId) {
        dovrel::writeErrorLine("web extension: built for another program (build " +
                               std::string(dovrel::kWebExtensionBuildId) + ", asked for " +
                               settings->buildId + "); not started");
        return;
    }
    gExtension = extension;
    gPostFunction = std::move(settings->postFunction);
    gCallFunction = std::move(settings->callFunction);
    gPrivateWorld = webkit_script_world_new();
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(onWindowObjectCleared), nullptr);
}
