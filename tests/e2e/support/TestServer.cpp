// The HTTPS test server.
#include "tests/e2e/support/TestServer.h"

#include "tests/e2e/support/Desktop.h"

#include <algorithm>
#include <libsoup/soup.h>
#include <stdexcept>

namespace dovrel::e2e {

// Sets up a certificate, starts a libsoup HTTPS server on a free port and answers each request
// from the handler stored for its path. The constructor throws if a step fails, so a finished
// object is listening and knows its port. libsoup calls onRequest from the main loop, so answers
// need that loop to run, and routes_ and requests_ are used without a lock. Requests are recorded
// before the route is looked up, so those answered with 404 are listed too.
TestServer::TestServer(const std::string& directory, bool reuseCertificate) {
    certificatePath_ = directory + "/server-cert.pem";
    const std::string keyPath = directory + "/server-key.pem";
    if (!reuseCertificate) {
        // Clients check the host against subjectAltName, so both the name and the address are
        // listed there. The key is written without a passphrase, since loading it below supplies
        // none.
        auto made = runCommand({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", keyPath,
                                "-out", certificatePath_, "-days", "2", "-subj", "/CN=localhost",
                                "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        if (made.status != 0) {
            throw std::runtime_error("openssl failed: " + made.err);
        }
    }
    gchar* pem = nullptr;
    if (!g_file_get_contents(certificatePath_.c_str(), &pem, nullptr, nullptr)) {
        throw std::runtime_error("cannot read " + certificatePath_);
    }
    certificatePem_ = pem;
    g_free(pem);

    GError* error = nullptr;
    GTlsCertificate* certificate =
        g_tls_certificate_new_from_files(certificatePath_.c_str(), keyPath.c_str(), &error);
    if (certificate == nullptr) {
        std::string why = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot load the test certificate: " + why);
    }
    server_ = soup_server_new("tls-certificate", certificate, nullptr);
    // The server holds its own reference to the certificate, so this one is given up.
    g_object_unref(certificate);
    // A null path makes this the handler for every path, so routes can be added or replaced while
    // the server runs.
    soup_server_add_handler(server_, nullptr, &TestServer::onRequest, this, nullptr);
    // Port 0 lets the system choose a free one. With IPv4 only there is a single listening
    // address, so the first URI below carries the port.
    if (!soup_server_listen_local(
            server_, 0,
            SoupServerListenOptions(SOUP_SERVER_LISTEN_HTTPS | SOUP_SERVER_LISTEN_IPV4_ONLY),
            &error)) {
        std::string why = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot listen: " + why);
    }
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, GDestroyNotify(g_uri_unref));
}

TestServer::~TestServer() {
    if (server_ != nullptr) {
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }
}

// The server object keeps its handler and certificate, which is why listenAgain only has to
// listen.
void TestServer::stopListening() {
    soup_server_disconnect(server_);
}

// Uses the stored port instead of 0, so addresses already given out by host() stay valid. False
// when the port cannot be bound again, for example because another process took it.
bool TestServer::listenAgain() {
    return soup_server_listen_local(
               server_, guint(port_),
               SoupServerListenOptions(SOUP_SERVER_LISTEN_HTTPS | SOUP_SERVER_LISTEN_IPV4_ONLY),
               nullptr) != FALSE;
}

std::string TestServer::host() const {
    return "localhost:" + std::to_string(port_);
}

void TestServer::onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                           void* data) {
    auto* self = static_cast<TestServer*>(data);
    ServedRequest request{soup_server_message_get_method(message), path, {}, {}};
    // The query is null when the address has none, and request.query then stays empty.
    if (const char* query = g_uri_get_query(soup_server_message_get_uri(message))) {
        request.query = query;
    }
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, soup_server_message_get_request_headers(message));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&it, &name, &value)) {
        // Handlers can look up "content-type" however the client wrote it. The cast to unsigned
        // char matters because tolower is undefined for negative values. When a header is
        // repeated, the last value stays.
        std::string lower = name;
        std::ranges::transform(lower, lower.begin(),
                               [](unsigned char c) { return std::tolower(c); });
        request.headers[lower] = value;
    }
    self->requests_.push_back(request);

    auto route = self->routes_.find(path);
    ServedResponse response = route != self->routes_.end()
                                  ? route->second(request)
                                  : ServedResponse{404, "text/plain", "not found", {}};
    soup_server_message_set_status(message, guint(response.status), nullptr);
    for (const auto& [headerName, headerValue] : response.headers) {
        soup_message_headers_append(soup_server_message_get_response_headers(message),
                                    headerName.c_str(), headerValue.c_str());
    }
    if (response.stallAfterBody) {
        // Chunked, with the body never completed: the headers and the body go out, then nothing.
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
        soup_message_headers_set_content_type(headers, response.contentType.c_str(), nullptr);
        // The body is copied because response is a local that ends with this function, while the
        // bytes are sent later.
        soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                                 response.body.data(), response.body.size());
        // Returns before the delay is looked at, so delayMs has no effect on a stalled response.
        return;
    }
    soup_server_message_set_response(message, response.contentType.c_str(), SOUP_MEMORY_COPY,
                                     response.body.data(), response.body.size());
    if (response.delayMs > 0) {
        // The handler has already run and the answer is complete; pausing only holds back the
        // sending until the timer fires.
        soup_server_message_pause(message);
        // The timer holds a reference to the message, so it still exists when unpaused, and drops
        // it once the one-shot source is removed.
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, response.delayMs,
            [](gpointer held) {
                soup_server_message_unpause(static_cast<SoupServerMessage*>(held));
                return G_SOURCE_REMOVE;
            },
            g_object_ref(message), g_object_unref);
    }
}

} // namespace dovrel::e2e
