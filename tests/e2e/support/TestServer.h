// An in-process HTTPS server (libsoup) with a certificate made by openssl for this run.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GHashTable GHashTable;

namespace dovrel::e2e {

struct ServedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // names in lower case
    std::string query;                          // as sent, without the "?"
};

struct ServedResponse {
    int status = 200;
    std::string contentType = "text/html";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers = {};
    // How long the answer is held back (a page whose load stays pending meanwhile).
    unsigned delayMs = 0;
    // The headers and `body` are sent and the response never ends (a server that stalls mid-page).
    bool stallAfterBody = false;
};

class TestServer {
public:
    using Handler = std::function<ServedResponse(const ServedRequest&)>;

    // Listens on 127.0.0.1 on a free port; `directory` receives the key and certificate, or
    // holds them already when `reuseCertificate` (a second server on the same host name, which
    // the application then trusts alike).
    explicit TestServer(const std::string& directory, bool reuseCertificate = false);
    ~TestServer();

    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // "localhost:<port>", the web host the app is built for.
    std::string host() const;
    const std::string& certificatePem() const { return certificatePem_; }
    const std::string& certificatePath() const { return certificatePath_; }

    // Stops listening (connections are refused), and listens again on the same port.
    void stopListening();
    bool listenAgain();

    // Answers `path` with `handler`; other paths get 404.
    void route(const std::string& path, Handler handler) { routes_[path] = std::move(handler); }
    const std::vector<ServedRequest>& requests() const { return requests_; }

private:
    static void onRequest(SoupServer*, SoupServerMessage* message, const char* path,
                          GHashTable* query, void* self);

    SoupServer* server_ = nullptr;
    int port_ = 0;
    std::string certificatePath_;
    std::string certificatePem_;
    std::map<std::string, Handler> routes_;
    std::vector<ServedRequest> requests_;
};

} // namespace dovrel::e2e
