// What frames send through the web process extension: posted messages, and calls answered with
// the engine's reply to their message. Both come from a process that runs any page: decoded as
// untrusted, and what cannot be decoded is reported and refused.
#include "platform/FrameCall.h"
#include "platform/FrameMessage.h"
#include "platform/WebViewPolicy.h"
#include "platform/gtk/GtkNativeWebView.h"
#include "platform/gtk/GtkSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <webkit2/webkit2.h>

namespace dovrel {
namespace {

// Answers a frame's call with the engine's reply to its message, once. A responder that goes
// unanswered lets the message go, and the engine then ends the call in the web process.
class GtkFrameCallResponder final : public SchemeResponder, gtk::AnswersOnce {
public:
    explicit GtkFrameCallResponder(WebKitUserMessage* message) : message_(gtk::retain(message)) {}

    void respond(SchemeResponse response) override {
        if (firstAnswer()) {
            // The body goes to the engine as it is: the reply's name says how it reads.
            const std::string name = frameAnswerName(frameAnswerHeadOf(response));
            webkit_user_message_send_reply(
                message_.get(),
                webkit_user_message_new(name.c_str(), gtk::byteStringOf(std::move(response.body))));
        }
    }
    void failLoad() override {
        if (firstAnswer()) {
            webkit_user_message_send_reply(
                message_.get(), webkit_user_message_new(std::string(kNoFrameAnswerName).c_str(),
                                                        gtk::byteStringOf(std::string())));
            gtk::trimHeapSoon();
        }
    }

private:
    gtk::Owned<WebKitUserMessage> message_;
};

} // namespace

int GtkNativeWebView::onUserMessage(WebKitWebView*, WebKitUserMessage* message,
                                    GtkNativeWebView* self) {
    // Every value of the message is what a web process chose: its name may be null, its
    // parameters missing or of any type. A message that is not one of the extension's is
    // reported and left unhandled, which the engine answers as a message nobody takes (a
    // program's own handler connected later may still take it: the bench's does).
    const auto kind = extensionMessageKind(webkit_user_message_get_name(message));
    if (!kind) {
        self->observer_.onFrameInputRefused(*self, kind.error());
        return FALSE;
    }
    if (*kind == ExtensionMessageKind::MainFrameGesture) {
        if (self->policy_ != nullptr) {
            self->policy_->mainFrameGesture();
        }
        return TRUE;
    }
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
        self->observer_.onFrameInputRefused(
            *self, Error{"a message from the web process whose parameters are not bytes"});
        return TRUE;
    }
    if (self->view_ == nullptr) {
        return TRUE;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(parameters, &size, 1));
    const std::string_view received(bytes != nullptr ? bytes : "", bytes != nullptr ? size : 0);
    if (*kind == ExtensionMessageKind::Call) {
        self->handleFrameCall(message, received);
        return TRUE;
    }
    auto decoded = decodeFrameMessage(received);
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
        // The caller learns why, but for a call without this launch's key: as every request
        // with a wrong key, it gets no answer.
        if (auto answer = frameCallRefusalAnswer(decoded.error())) {
            responder->respond(std::move(*answer));
        } else {
            responder->failLoad();
        }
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
        gtk::trimHeapSoon();
    }
    observer_.onSchemeRequest(*this, std::move(request), std::move(responder));
}

} // namespace dovrel
