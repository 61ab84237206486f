// The yardstick for the shell's start-up and memory: the least a WebKitGTK program must do to
// show the same page and answer one call from it. One window of the shell's size, one web view,
// one custom scheme ("raw") whose every request is answered with the JSON text "Dovrel", and the
// page's certificate trusted for its host, pages in the engine's sandbox. No menu, no bridge, no
// access rules.
// usage: dovrel_raw_webkit URL [CERTIFICATE-PEM-FILE]
#include <cstdio>
#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

namespace {

void answer(WebKitURISchemeRequest* request, gpointer) {
    static const char kName[] = "\"Dovrel\"";
    GInputStream* stream = g_memory_input_stream_new_from_data(kName, sizeof kName - 1, nullptr);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, gint64(sizeof kName - 1));
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [CERTIFICATE-PEM-FILE]\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_get_default();
    // The shell runs its pages in the engine's sandbox; so does the yardstick.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_register_uri_scheme(context, "raw", answer, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "raw");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "raw");
    if (argc > 2) {
        GError* error = nullptr;
        GTlsCertificate* certificate = g_tls_certificate_new_from_file(argv[2], &error);
        if (certificate == nullptr) {
            std::fprintf(stderr, "%s: %s\n", argv[2], error->message);
            g_error_free(error);
            return 1;
        }
        GUri* uri = g_uri_parse(argv[1], G_URI_FLAGS_NONE, nullptr);
        if (uri != nullptr) {
            webkit_web_context_allow_tls_certificate_for_host(context, certificate,
                                                              g_uri_get_host(uri));
            g_uri_unref(uri);
        }
        g_object_unref(certificate);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "raw");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
