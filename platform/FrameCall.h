// Thread: any. A frame's call as the UI process reads it from the web process extension (bytes
// from a process that runs any page: decoded as untrusted), and the answer it sends back.
#pragma once

#include "base/Error.h"
#include "platform/FrameMessage.h"
#include "platform/NativeWebView.h"

#include <string>
#include <string_view>

namespace dovrel {

// A call: what a request of the `ipc` scheme carries (its address, headers and body), made by a
// frame through the extension instead of the network stack. Header names and values are bytes,
// as in HTTP. The body is a view into the bytes the call was decoded from: it is copied once,
// by whoever keeps it, after its size has been judged.
struct FrameCall {
    std::string frameUrl;
    std::string requestUrl;
    HttpHeaders headers;
    std::string_view body;

    friend bool operator==(const FrameCall&, const FrameCall&) = default;
};

// The headers' JSON text is at most this long: far above any real request's, and parsed only
// within it.
inline constexpr std::size_t kMaxFrameCallHeaders = 1 << 20;

// The call, or why the bytes are not one: the fields as for a message; a request that is not of
// the `ipc` scheme; headers longer than kMaxFrameCallHeaders, or that are not an array of
// [name, value] strings whose characters each fit in a byte.
Result<FrameCall> decodeFrameCall(std::string_view bytes);

// The request the call stands for, with the Origin header of the frame's document (an Origin the
// page wrote is dropped, as the network stack drops it from a fetch) and a copy of the body: the
// shell judges it as a request of its `ipc` scheme.
SchemeRequest schemeRequestOf(FrameCall call);

// The answer a scheme response gives the page's sender.
FrameAnswer frameAnswerOf(const SchemeResponse& response);

} // namespace dovrel
