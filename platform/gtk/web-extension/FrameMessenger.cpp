// The web process extension: loaded by the engine into every web process of the program, it gives
// each frame the functions that post a message and make a call to the shell, and sends each to
// the web view together with the URL of the frame's document. The UI process judges them by that
// URL: the engine's own script-message handler does not say which frame posted. A call's answer
// comes back as the engine's reply to its message and is handed to the frame's reply function
// as a value: parsed JSON, text, or an ArrayBuffer.
#include "platform/FrameMessage.h"
#include "platform/gtk/web-extension/WebExtensionBuildId.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <webkit2/webkit-web-extension.h>

namespace {

using dovrel::decodeFrameAnswer;
using dovrel::decodeWebExtensionSettings;
using dovrel::encodeFrameCall;
using dovrel::encodeFrameMessage;
using dovrel::FrameAnswerKind;

// Set once at initialisation; the web process loads one extension instance.
WebKitWebExtension* gExtension = nullptr;
std::string gPostFunction;
std::string gCallFunction;

// Each new document of a frame gets a new generation: a function kept from an earlier document
// (by another frame that held it) no longer speaks for the frame.
constexpr const char* kGenerationKey = "dovrel-document-generation";

guint generationOf(WebKitFrame* frame) {
    return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(frame), kGenerationKey));
}

// What one frame document's function knows: its page, its frame, its generation, and the URL
// of the document when it was made. The URL is taken then, not when the function is called:
// while a navigation of the frame is pending the engine already reports the address being
// loaded, and a page that writes into a frame (document.open) makes it take the writer's
// address, but neither changes which document's code is calling.
struct Binding {
    guint64 pageId;
    WebKitFrame* frame; // held
    guint generation;
    std::string url;
};

void releaseBinding(gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    g_object_unref(binding->frame);
    delete binding;
}

void freeString(gpointer data) {
    delete static_cast<std::string*>(data);
}

// The page of a binding whose frame still shows the document it was made for.
WebKitWebPage* livePage(const Binding* binding) {
    if (generationOf(binding->frame) != binding->generation) {
        return nullptr; // a document the frame has left
    }
    return webkit_web_extension_get_page(gExtension, binding->pageId); // null while taken down
}

WebKitUserMessage* userMessage(std::string_view name, std::string* bytes) {
    GBytes* owned = g_bytes_new_with_free_func(bytes->data(), bytes->size(), freeString, bytes);
    GVariant* parameters = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, owned, TRUE);
    g_bytes_unref(owned);
    return webkit_user_message_new(std::string(name).c_str(), parameters);
}

std::string textOf(JSCValue* value) {
    char* text = jsc_value_to_string(value);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

void post(JSCValue* value, Binding* binding) {
    if (!jsc_value_is_string(value)) {
        return; // not a text: not a bridge message
    }
    WebKitWebPage* page = livePage(binding);
    if (page == nullptr) {
        return;
    }
    auto* bytes = new std::string(encodeFrameMessage(binding->url, textOf(value)));
    // No reply is awaited: answers reach the page as scripts the shell evaluates.
    webkit_web_page_send_message_to_view(page, userMessage(dovrel::kFrameMessageName, bytes),
                                         nullptr, nullptr, nullptr);
}

// A call waiting for its answer: the frame's reply function, kept alive until then.
struct PendingCall {
    JSCValue* reply; // held
};

// The answer as the page's value: parsed JSON, text, or an ArrayBuffer. The engine refuses
// buffers over memory it does not own in its web processes, so the bytes are copied into one of
// its own.
JSCValue* answerValue(JSCContext* context, const dovrel::FrameAnswerView& answer) {
    if (answer.kind == FrameAnswerKind::Json) {
        JSCValue* value = jsc_value_new_from_json(context, std::string(answer.body).c_str());
        return value != nullptr ? value : jsc_value_new_undefined(context);
    }
    if (answer.kind == FrameAnswerKind::Text) {
        GBytes* text = g_bytes_new(answer.body.data(), answer.body.size());
        JSCValue* value = jsc_value_new_string_from_bytes(context, text);
        g_bytes_unref(text);
        return value;
    }
    // The frame's own ArrayBuffer constructor: a page that replaced it gets what its replacement
    // makes, or undefined, and never a write past a buffer.
    JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
    JSCValue* buffer = jsc_value_is_constructor(constructor)
                           ? jsc_value_constructor_call(constructor, G_TYPE_UINT64,
                                                        guint64(answer.body.size()), G_TYPE_NONE)
                           : nullptr;
    g_object_unref(constructor);
    if (buffer == nullptr || !jsc_value_is_array_buffer(buffer)) {
        jsc_context_clear_exception(context);
        g_clear_object(&buffer);
        return jsc_value_new_undefined(context);
    }
    gsize size = 0;
    void* data = jsc_value_array_buffer_get_data(buffer, &size);
    if (data != nullptr && size == answer.body.size()) {
        std::memcpy(data, answer.body.data(), size);
    }
    return buffer;
}

void onCallAnswered(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<PendingCall*>(data);
    WebKitUserMessage* reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
    GVariant* parameters = reply != nullptr ? webkit_user_message_get_parameters(reply) : nullptr;
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
        gsize size = 0;
        const auto* bytes =
            static_cast<const char*>(g_variant_get_fixed_array(parameters, &size, 1));
        // No answer (a call the shell drops) and a page that has gone leave the reply uncalled.
        if (auto answer = decodeFrameAnswer(std::string_view(bytes, size))) {
            JSCContext* context = jsc_value_get_context(pending->reply);
            JSCValue* value = answerValue(context, *answer);
            JSCValue* returned =
                jsc_value_function_call(pending->reply, G_TYPE_BOOLEAN, gboolean(answer->ok),
                                        JSC_TYPE_VALUE, value, G_TYPE_NONE);
            // What the page's function throws is the page's: it does not travel further.
            jsc_context_clear_exception(context);
            g_clear_object(&returned);
            g_clear_object(&value);
        }
    }
    g_clear_object(&reply);
    g_object_unref(pending->reply);
    delete pending;
}

// call(url, headers, body, reply): the request's address, its headers as JSON text of
// [name, value] pairs, its body (text, or an ArrayBuffer or Uint8Array of bytes), and the
// function given (ok, value) once the answer comes. Anything else is not a bridge call.
void call(GPtrArray* arguments, Binding* binding) {
    if (arguments->len != 4) {
        return;
    }
    auto* url = static_cast<JSCValue*>(arguments->pdata[0]);
    auto* headers = static_cast<JSCValue*>(arguments->pdata[1]);
    auto* body = static_cast<JSCValue*>(arguments->pdata[2]);
    auto* reply = static_cast<JSCValue*>(arguments->pdata[3]);
    if (!jsc_value_is_string(url) || !jsc_value_is_string(headers) ||
        !jsc_value_is_function(reply)) {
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
    auto* message =
        new std::string(encodeFrameCall(binding->url, textOf(url), textOf(headers), bytes));
    auto* pending = new PendingCall{JSC_VALUE(g_object_ref(reply))};
    webkit_web_page_send_message_to_view(page, userMessage(dovrel::kFrameCallName, message),
                                         nullptr, onCallAnswered, pending);
}

// Defines `name` on the frame's global object: not writable, enumerable or configurable, so no
// script of the frame replaces it.
void defineOnGlobal(JSCContext* context, const std::string& name, JSCValue* function) {
    JSCValue* global = jsc_context_get_global_object(context);
    jsc_value_object_define_property_data(global, name.c_str(), JSCValuePropertyFlags(0), function);
    g_object_unref(global);
    g_object_unref(function);
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
    const guint generation = generationOf(frame) + 1;
    g_object_set_data(G_OBJECT(frame), kGenerationKey, GUINT_TO_POINTER(generation));

    // A frame's first, empty document has no address of its own yet: it is about:blank.
    const char* uri = webkit_frame_get_uri(frame);
    std::string url = uri != nullptr && *uri != '\0' ? uri : "about:blank";

    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    const guint64 pageId = webkit_web_page_get_id(page);
    auto* posting = new Binding{pageId, WEBKIT_FRAME(g_object_ref(frame)), generation, url};
    defineOnGlobal(context, gPostFunction,
                   jsc_value_new_function(context, gPostFunction.c_str(), G_CALLBACK(post), posting,
                                          releaseBinding, G_TYPE_NONE, 1, JSC_TYPE_VALUE));
    auto* calling =
        new Binding{pageId, WEBKIT_FRAME(g_object_ref(frame)), generation, std::move(url)};
    defineOnGlobal(context, gCallFunction,
                   jsc_value_new_function_variadic(context, gCallFunction.c_str(), G_CALLBACK(call),
                                                   calling, releaseBinding, G_TYPE_NONE));
    g_object_unref(context);
}

} // namespace

extern "C" G_MODULE_EXPORT void
webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                               const GVariant* userData) {
    GVariant* data = const_cast<GVariant*>(userData);
    if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE_BYTESTRING)) {
        std::fprintf(stderr, "dovrel web extension: started without settings; not started\n");
        return;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(data, &size, 1));
    auto settings = decodeWebExtensionSettings(std::string_view(bytes, size));
    if (!settings) {
        std::fprintf(stderr, "dovrel web extension: %s; not started\n",
                     settings.error().description.c_str());
        return;
    }
    if (settings->buildId != dovrel::kWebExtensionBuildId) {
        std::fprintf(stderr,
                     "dovrel web extension: built for another program (build %s, asked for %s); "
                     "not started\n",
                     std::string(dovrel::kWebExtensionBuildId).c_str(), settings->buildId.c_str());
        return;
    }
    gExtension = extension;
    gPostFunction = std::move(settings->postFunction);
    gCallFunction = std::move(settings->callFunction);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(onWindowObjectCleared), nullptr);
}
