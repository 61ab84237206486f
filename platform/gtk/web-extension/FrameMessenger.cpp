// The web process extension: loaded by the engine into every web process of the program, it gives
// each frame the function that posts a message to the shell, and sends each message to the web
// view together with the URL of the frame's document. The UI process judges a message by that
// URL: the engine's own script-message handler does not say which frame posted.
#include "platform/FrameMessage.h"
#include "platform/gtk/web-extension/WebExtensionBuildId.h"

#include <cstdio>
#include <string>
#include <webkit2/webkit-web-extension.h>

namespace {

using dovrel::decodeWebExtensionSettings;
using dovrel::encodeFrameMessage;

// Set once at initialisation; the web process loads one extension instance.
WebKitWebExtension* gExtension = nullptr;
std::string gPostFunction;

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

void post(JSCValue* value, Binding* binding) {
    if (generationOf(binding->frame) != binding->generation || !jsc_value_is_string(value)) {
        return; // a document the frame has left, or not a text: not a bridge message
    }
    WebKitWebPage* page = webkit_web_extension_get_page(gExtension, binding->pageId);
    if (page == nullptr) {
        return; // a page being taken down
    }
    char* text = jsc_value_to_string(value);
    auto* bytes = new std::string(encodeFrameMessage(binding->url, text != nullptr ? text : ""));
    g_free(text);
    GBytes* owned = g_bytes_new_with_free_func(bytes->data(), bytes->size(), freeString, bytes);
    GVariant* parameters = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, owned, TRUE);
    g_bytes_unref(owned);
    WebKitUserMessage* message =
        webkit_user_message_new(std::string(dovrel::kFrameMessageName).c_str(), parameters);
    // No reply is awaited: answers reach the page as scripts the shell evaluates.
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
    const guint generation = generationOf(frame) + 1;
    g_object_set_data(G_OBJECT(frame), kGenerationKey, GUINT_TO_POINTER(generation));

    // A frame's first, empty document has no address of its own yet: it is about:blank.
    const char* uri = webkit_frame_get_uri(frame);
    std::string url = uri != nullptr && *uri != '\0' ? uri : "about:blank";

    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto* binding = new Binding{webkit_web_page_get_id(page), WEBKIT_FRAME(g_object_ref(frame)),
                                generation, std::move(url)};
    JSCValue* function =
        jsc_value_new_function(context, gPostFunction.c_str(), G_CALLBACK(post), binding,
                               releaseBinding, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
    JSCValue* global = jsc_context_get_global_object(context);
    // Not writable, not enumerable, not configurable: no script of the frame replaces it.
    jsc_value_object_define_property_data(global, gPostFunction.c_str(), JSCValuePropertyFlags(0),
                                          function);
    g_object_unref(global);
    g_object_unref(function);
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
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(onWindowObjectCleared), nullptr);
}
