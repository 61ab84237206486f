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
// as in HTTP.
struct FrameCall {
    std::string frameUrl;
    std::string requestUrl;
    HttpHeaders headers;
    std::string body;

    friend bool operator==(const FrameCall&, const FrameCall&) = default;
};

// The call, or why the bytes are not one: the fields as for a message; a request that is not of
// the `ipc` scheme; headers that are not an array of [name, value] strings whose characters
// each fit in a byte.
Result<FrameCall> decodeFrameCall(std::string_view bytes);

// The request the call stands for, with the Origin header of the frame's document (an Origin the
// page wrote is dropped, as the network stack drops it from a fetch): the shell judges it as a
// request of its `ipc` scheme.
SchemeRequest schemeRequestOf(FrameCall call);

// The answer a scheme response gives the page's sender.
FrameAnswer frameAnswerOf(const SchemeResponse& response);

} // namespace dovrel
