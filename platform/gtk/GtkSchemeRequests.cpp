// The custom schemes' requests: their bodies read within the limits without blocking the UI
// thread, handed to the bridge, and answered once.
#include "platform/gtk/GtkNativeWebView.h"
#include "platform/gtk/GtkSupport.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>
#include <webkit2/webkit2.h>

namespace dovrel {
namespace {

// Finishes a scheme request with the shell's answer, once. Answers arrive on the UI thread (the
// bridge's responder delivers there), which is where the request must be finished.
class GtkSchemeResponder final : public SchemeResponder, gtk::AnswersOnce {
public:
    explicit GtkSchemeResponder(WebKitURISchemeRequest* request) : request_(gtk::retain(request)) {}

    void respond(SchemeResponse response) override {
        if (firstAnswer()) {
            finishSchemeRequest(request_.get(), std::move(response));
        }
    }

    void failLoad() override {
        if (firstAnswer()) {
            const gtk::OwnedError error(
                g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "no answer"));
            webkit_uri_scheme_request_finish_error(request_.get(), error.get());
        }
    }

private:
    gtk::Owned<WebKitURISchemeRequest> request_;
};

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
    gtk::trimHeapSoon(); // what was collected, up to the limit, was freed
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
    const gtk::OwnedBytes bytes = gtk::bytesOwning(std::move(response.body));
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

} // namespace dovrel
