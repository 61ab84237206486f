// Thread: any. What a frame's posted message carries from the web process to the UI process: the
// URL of the frame's document, read by the engine when the frame called, and the text it posted.
// The bytes come from a process that runs any page, so the UI side decodes them as untrusted.
#pragma once

#include "base/Error.h"

#include <string>
#include <string_view>

namespace dovrel {

// The name of the engine message that carries a frame's message to its web view.
inline constexpr std::string_view kFrameMessageName = "dovrel.frame-message";

struct FrameMessage {
    std::string frameUrl;
    std::string body;

    friend bool operator==(const FrameMessage&, const FrameMessage&) = default;
};

// "<decimal length of the URL>:<URL><body>": the body needs no escaping and can be any bytes.
std::string encodeFrameMessage(std::string_view frameUrl, std::string_view body);

// The message, or why the bytes are not one (no length, a length that is not plain decimal or
// runs past the end, an empty URL).
Result<FrameMessage> decodeFrameMessage(std::string_view bytes);

// What the UI process hands the web process extension when it starts: the build it belongs to,
// and the name of the function it gives every frame. Encoded like a message: the build id with
// its length, then the name.
struct WebExtensionSettings {
    std::string buildId;
    std::string postFunction;

    friend bool operator==(const WebExtensionSettings&, const WebExtensionSettings&) = default;
};
std::string encodeWebExtensionSettings(const WebExtensionSettings& settings);
Result<WebExtensionSettings> decodeWebExtensionSettings(std::string_view bytes);

} // namespace dovrel
