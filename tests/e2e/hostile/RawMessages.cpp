// A test-only web process extension that stands for a compromised web process: every frame gets
// `__rawMessage(name, kind, text, reply)`, which sends the UI process any user message a web
// process could send. `name` is the message's name (null or '' sends an empty one); `kind` says
// what its parameters are: 'bytes' (the text's UTF-8 bytes as a byte string, as the shell's
// extension sends), 'string', 'number' or 'none'; `reply`, when a function, gets
// (replyName, replyText) once the UI process answers, or (null, why) when it does not. It is
// loaded only from the hostile cases' own extension folder, beside a copy of the shell's
// extension; the program's folder never holds it.
#include "platform/gtk/GLibOwners.h"

#include <string>
#include <webkit2/webkit-web-extension.h>

namespace {

using namespace dovrel;

constexpr const char* kFunction = "__rawMessage";

GVariant* parametersOf(const std::string& kind, const char* text) {
    const std::string value = text != nullptr ? text : "";
    if (kind == "bytes") {
        return gtk::byteStringOf(value);
    }
    if (kind == "string") {
        return g_variant_new_string(value.c_str());
    }
    if (kind == "number") {
        return g_variant_new_uint32(7);
    }
    return nullptr;
}

void settle(JSCValue* reply, const char* name, const std::string& text) {
    JSCContext* context = jsc_value_get_context(reply);
    const auto nameValue = gtk::adopt(name != nullptr ? jsc_value_new_string(context, name)
                                                      : jsc_value_new_null(context));
    const auto textValue = gtk::adopt(jsc_value_new_string(context, text.c_str()));
    const gtk::Owned<JSCValue> returned(jsc_value_function_call(
        reply, JSC_TYPE_VALUE, nameValue.get(), JSC_TYPE_VALUE, textValue.get(), G_TYPE_NONE));
    jsc_context_clear_exception(context);
}

void onAnswered(GObject* source, GAsyncResult* result, gpointer data) {
    const gtk::Owned<JSCValue> reply(static_cast<JSCValue*>(data));
    GError* error = nullptr;
    const auto answer = gtk::adopt(
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error));
    if (answer == nullptr) {
        settle(reply.get(), nullptr, error != nullptr ? error->message : "no answer");
        g_clear_error(&error);
        return;
    }
    std::string text;
    if (GVariant* parameters = webkit_user_message_get_parameters(answer.get());
        parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
        gsize size = 0;
        const auto* bytes =
            static_cast<const char*>(g_variant_get_fixed_array(parameters, &size, 1));
        text.assign(bytes != nullptr ? bytes : "", bytes != nullptr ? size : 0);
    }
    settle(reply.get(), webkit_user_message_get_name(answer.get()), text);
}

void send(const char* name, const char* kind, const char* text, JSCValue* reply, gpointer page) {
    WebKitUserMessage* message = webkit_user_message_new(
        name != nullptr ? name : "", parametersOf(kind != nullptr ? kind : "none", text));
    if (jsc_value_is_function(reply)) {
        webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page), message, nullptr, onAnswered,
                                             g_object_ref(reply));
    } else {
        webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page), message, nullptr, nullptr,
                                             nullptr);
    }
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
    const auto context = gtk::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    const auto function = gtk::adopt(jsc_value_new_function(
        context.get(), kFunction, G_CALLBACK(send), page, nullptr, G_TYPE_NONE, 4, G_TYPE_STRING,
        G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE));
    jsc_context_set_value(context.get(), kFunction, function.get());
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(onWindowObjectCleared), nullptr);
}
