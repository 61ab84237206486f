// A bench-only web process extension: the engine's own primitive under the frame calls, with
// none of the bridge. The main frame gets `__rawUserMessageCall(url, headers, body, reply)`,
// which sends the bytes a frame call sends (the same encoding) as a user message, and hands
// `reply(ok, value)` the answer the bench's handler sends back at once, read and handed over as the
// shell's extension does (the address and headers taken as text, JSON handed over as its text
// with a third argument of true for the page to parse, bytes copied into an ArrayBuffer). It is
// loaded only from the bench's own extension folder, beside a copy of the shell's extension;
// the shipped extension has no such function.
#include "platform/FrameMessage.h"
#include "platform/gtk/GLibOwners.h"

#include <cstring>
#include <string>
#include <webkit2/webkit-web-extension.h>

namespace {

using namespace dovrel;

constexpr const char* kFunction = "__rawUserMessageCall";

std::string textOf(JSCValue* value) {
    const gtk::OwnedString text(jsc_value_to_string(value));
    return text != nullptr ? text.get() : "";
}

// The bytes of an ArrayBuffer or a typed array, in place; `text` holds a string's.
std::string_view bytesOf(JSCValue* body, std::string& text) {
    if (jsc_value_is_array_buffer(body)) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(jsc_value_array_buffer_get_data(body, &size));
        return std::string_view(data, data != nullptr ? size : 0);
    }
    if (jsc_value_is_typed_array(body)) {
        gsize length = 0;
        const auto* data = static_cast<const char*>(jsc_value_typed_array_get_data(body, &length));
        return std::string_view(data, data != nullptr ? length : 0);
    }
    text = textOf(body);
    return text;
}

void onAnswered(GObject* source, GAsyncResult* result, gpointer data) {
    const gtk::Owned<JSCValue> reply(static_cast<JSCValue*>(data));
    const auto message = gtk::adopt(
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr));
    GVariant* parameters =
        message != nullptr ? webkit_user_message_get_parameters(message.get()) : nullptr;
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
        return;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(parameters, &size, 1));
    const auto head = decodeFrameAnswerName(webkit_user_message_get_name(message.get()));
    if (!head) {
        return;
    }
    const std::string_view body(bytes, size);
    JSCContext* context = jsc_value_get_context(reply.get());
    if (head->kind == FrameAnswerKind::Json) {
        const gtk::Owned<JSCValue> returned(
            jsc_value_function_call(reply.get(), G_TYPE_BOOLEAN, gboolean(head->ok), G_TYPE_STRING,
                                    std::string(body).c_str(), G_TYPE_BOOLEAN, TRUE, G_TYPE_NONE));
        jsc_context_clear_exception(context);
        return;
    }
    gtk::Owned<JSCValue> value;
    if (head->kind == FrameAnswerKind::Bytes) {
        const auto constructor = gtk::adopt(jsc_context_get_value(context, "ArrayBuffer"));
        value = gtk::adopt(jsc_value_constructor_call(constructor.get(), G_TYPE_UINT64,
                                                      guint64(body.size()), G_TYPE_NONE));
        gsize length = 0;
        if (void* into = jsc_value_array_buffer_get_data(value.get(), &length);
            into != nullptr && length == body.size()) {
            std::memcpy(into, body.data(), length);
        }
    } else {
        const gtk::OwnedBytes text(g_bytes_new(body.data(), body.size()));
        value = gtk::adopt(jsc_value_new_string_from_bytes(context, text.get()));
    }
    const gtk::Owned<JSCValue> returned(jsc_value_function_call(
        reply.get(), G_TYPE_BOOLEAN, gboolean(head->ok), JSC_TYPE_VALUE, value.get(), G_TYPE_NONE));
    jsc_context_clear_exception(context);
}

void call(const char* url, const char* headers, JSCValue* body, JSCValue* reply, gpointer page) {
    if (url == nullptr || headers == nullptr) {
        return;
    }
    std::string text;
    std::string bytes = encodeFrameCall("https://bench.invalid", url, headers, bytesOf(body, text));
    webkit_web_page_send_message_to_view(
        WEBKIT_WEB_PAGE(page),
        webkit_user_message_new("rawbench.call", gtk::byteStringOf(std::move(bytes))), nullptr,
        onAnswered, g_object_ref(reply));
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
    if (!webkit_frame_is_main_frame(frame)) {
        return;
    }
    const auto context = gtk::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    const auto function = gtk::adopt(jsc_value_new_function(
        context.get(), kFunction, G_CALLBACK(call), page, nullptr, G_TYPE_NONE, 4, G_TYPE_STRING,
        G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
    jsc_context_set_value(context.get(), kFunction, function.get());
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                               const GVariant*) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(onWindowObjectCleared), nullptr);
}
