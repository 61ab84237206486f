// Thread: any. A frame's call as the UI process reads it from the web process extension (bytes
// from a process that runs any page: decoded as untrusted), and the answer it sends back.
#pragma once

#include "base/Error.h"
#include "platform/FrameMessage.h"
#include "platform/NativeWebView.h"

#include <optional>
#include <string>
#include <string_view>

namespace dovrel {

// A call: what a request of the `ipc` scheme carries (its address, headers and body), made by a
// frame through the extension instead of the network stack, with the origin of the frame's
// document as a fetch from it would carry. Header names and values are bytes, as in HTTP. The
// body is a view into the bytes the call was decoded from: it is never copied before its size
// has been judged.
struct FrameCall {
    std::string origin;
    std::string requestUrl;
    HttpHeaders headers;
    std::string_view body;

    friend bool operator==(const FrameCall&, const FrameCall&) = default;
};

// The request's address and the origin are each at most this long (a real call's are a few
// dozen bytes), and the headers' JSON text at most kMaxFrameCallHeaders: each is judged before
// anything is parsed or kept.
inline constexpr std::size_t kMaxFrameCallUrl = std::size_t(8) << 10;
inline constexpr std::size_t kMaxFrameCallHeaders = std::size_t(1) << 20;

// The call, or why the bytes are not one: the fields as for a message; an origin or request
// address longer than kMaxFrameCallUrl; a request that is not of the `ipc` scheme; headers
// longer than kMaxFrameCallHeaders, or whose text does not hold `invokeKey` (checked before they
// are parsed: the page's sender writes the key as it is, since JSON never escapes its
// characters), or that are not an array of [name, value] strings whose characters each fit in a
// byte.
Result<FrameCall> decodeFrameCall(std::string_view bytes, std::string_view invokeKey);
inline constexpr std::string_view kFrameCallWithoutKey =
    "frame call: the headers do not hold this launch's invoke key";

// The answer to a call that decodeFrameCall refused: its reason, as the call's failure. A call
// without this launch's key gets none: as every request with a wrong key, it is dropped.
std::optional<SchemeResponse> frameCallRefusalAnswer(const Error& refusal);

// The request the call stands for, with the Origin header of the frame's document (an Origin the
// page wrote is dropped, as the network stack drops it from a fetch). Its body is lent, not
// copied: `bodyOwner` keeps the bytes that `call.body` views alive as long as the request needs
// them. The shell judges it as a request of its `ipc` scheme.
SchemeRequest schemeRequestOf(FrameCall call, std::shared_ptr<const void> bodyOwner);

// How the page's sender reads a scheme response: its head (the body goes as it is).
FrameAnswerHead frameAnswerHeadOf(const SchemeResponse& response);

} // namespace dovrel
