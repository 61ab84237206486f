// Thread: any. What a frame's messages carry between the web process extension and the UI process:
// a posted text with the address of the frame's document, or a call awaiting its answer with the
// origin of that document (each as the document itself read them when it was made); and the
// call's answer. The bytes from the web process come from a process
// that runs any page, so the UI side decodes them as untrusted.
#pragma once

#include "base/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace dovrel {

// "<decimal length>:<field>" read off the front of `bytes`: the field and what follows it, or
// why the bytes do not start with one (no length, one that is not plain decimal or runs past
// the end). Every message here is built of such fields.
struct LengthPrefixed {
    std::string_view first;
    std::string_view rest;
};
Result<LengthPrefixed> splitWithLength(std::string_view bytes);

// The name of the engine message that carries a frame's message to its web view.
inline constexpr std::string_view kFrameMessageName = "dovrel.frame-message";

// What a frame document has in flight (of calls not yet answered, or of posts not yet taken),
// and whether one more of `bytes` fits within `maxCount` and `maxBytes`: taken, and counted,
// only then. The web process extension keeps one for each document's calls and one for its posts.
struct InFlight {
    std::size_t count = 0;
    std::size_t bytes = 0;

    bool take(std::size_t more, std::size_t maxCount, std::size_t maxBytes) {
        if (count >= maxCount || more > maxBytes - bytes) {
            return false;
        }
        ++count;
        bytes += more;
        return true;
    }
    void give(std::size_t back) {
        --count;
        bytes -= back;
    }
};

// What one frame document may have in flight of calls not yet answered: far above what a page
// of the product makes (ten thousand calls at once are tested), and the bytes the shell accepts
// in flight in all. A call past either fails at once with frameCallsRefusedText, in the frame.
inline constexpr std::size_t kMaxFrameCallsInFlight = 32768;
inline constexpr std::size_t kMaxFrameCallBytesInFlight = std::size_t(128) << 20;
inline std::string frameCallsRefusedText() {
    return "request refused: the frame already has " + std::to_string(kMaxFrameCallsInFlight) +
           " calls or " + std::to_string(kMaxFrameCallBytesInFlight) + " bytes of calls unanswered";
}

// What one frame document may have in flight of posts the shell has not taken yet (each is taken
// as it arrives, but a page's turn sends all its posts before the first can be seen taken): as
// many as calls, and the bytes that two posts of the largest body make. A post past either throws
// in the frame with framePostsRefusedText. Without the bound, 40 posts of 30 MiB from one frame
// held 1.7 GB in the shell at once.
inline constexpr std::size_t kMaxFramePostsInFlight = kMaxFrameCallsInFlight;
inline constexpr std::size_t kMaxFramePostBytesInFlight = std::size_t(64) << 20;
inline std::string framePostsRefusedText() {
    return "post refused: the frame already has " + std::to_string(kMaxFramePostsInFlight) +
           " posts or " + std::to_string(kMaxFramePostBytesInFlight) +
           " bytes of posts the shell has not taken";
}

// A posted message, read in place: views into the bytes it was decoded from, so that its sizes
// are judged before anything of it is copied.
struct FrameMessage {
    std::string_view frameUrl;
    std::string_view body;

    friend bool operator==(const FrameMessage&, const FrameMessage&) = default;
};

// A frame document's address is at most this long in a message (far above a real page's): a
// longer one is refused before it is parsed or kept.
inline constexpr std::size_t kMaxFrameAddress = std::size_t(64) << 10;

// "<decimal length of the URL>:<URL><body>": the body needs no escaping and can be any bytes.
std::string encodeFrameMessage(std::string_view frameUrl, std::string_view body);

// The message, or why the bytes are not one (no length, a length that is not plain decimal or
// runs past the end, an empty URL or one longer than kMaxFrameAddress).
Result<FrameMessage> decodeFrameMessage(std::string_view bytes);

// The name of the engine message that carries a frame's call, answered by the engine's reply.
inline constexpr std::string_view kFrameCallName = "dovrel.frame-call";

// The name of the engine message that reports the user's click or key press in the main frame's
// own document (a trusted event the extension's own listener heard; it carries no bytes).
inline constexpr std::string_view kMainFrameGestureName = "dovrel.main-frame-gesture";

// What a message from the web process is, by the name the engine hands over with it (null for an
// empty one: the engine hands any name a web process chose): a post, a call, or why it is none
// of the extension's. A name is quoted in the reason at most kMaxQuotedMessageName bytes long.
enum class ExtensionMessageKind { Post, Call, MainFrameGesture };
inline constexpr std::size_t kMaxQuotedMessageName = 64;
Result<ExtensionMessageKind> extensionMessageKind(const char* name);

// The origin of the frame's document (serialised: "https://host:port", or "null" for an opaque
// one), the request URL and the headers (a JSON array of [name, value] pairs, as the page wrote
// them) each with its length, then the body as it is.
std::string encodeFrameCall(std::string_view origin, std::string_view requestUrl,
                            std::string_view headersJson, std::string_view body);

// A call's answer, in the terms the page's sender reads an `ipc` response in: whether the call
// succeeded (the Shell-Response header) and how the body reads (its media type).
enum class FrameAnswerKind : char { Json = 'j', Text = 't', Bytes = 'b' };
struct FrameAnswerHead {
    bool ok = false;
    FrameAnswerKind kind = FrameAnswerKind::Text;

    friend bool operator==(const FrameAnswerHead&, const FrameAnswerHead&) = default;
};

// An answer is the engine's reply to the call's message: the reply's name carries the head
// ("dovrel.frame-answer." then "o" or "e" and the kind's letter) and its parameters are the body
// as it is, so that an answer's bytes are never copied to be framed. A reply of any other name
// (kNoFrameAnswerName) is no answer at all: the call is dropped, as a request whose load failed.
std::string frameAnswerName(FrameAnswerHead head);
inline constexpr std::string_view kNoFrameAnswerName = "dovrel.frame-answer.none";
// The head a reply's name carries, or nothing for no answer or a name that is not one.
std::optional<FrameAnswerHead> decodeFrameAnswerName(std::string_view name);

// What the UI process hands the web process extension when it starts: the build it belongs to,
// and the names of the functions it gives every frame (to post a text, to make a call). Encoded
// like a message: the build id and the post function's name with their lengths, then the call
// function's name.
struct WebExtensionSettings {
    std::string buildId;
    std::string postFunction;
    std::string callFunction;

    friend bool operator==(const WebExtensionSettings&, const WebExtensionSettings&) = default;
};
std::string encodeWebExtensionSettings(const WebExtensionSettings& settings);
Result<WebExtensionSettings> decodeWebExtensionSettings(std::string_view bytes);

} // namespace dovrel
