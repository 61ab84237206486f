// Events: named one-way messages with a JSON payload. Pages subscribe per web view to a name and
// a target; the shell and pages emit, and every matching subscription receives the event through
// a script evaluated in its page.
#pragma once

#include "base/Error.h"
#include "base/Guarded.h"
#include "base/JsonDecode.h"
#include "base/JsonWriter.h"
#include "bridge/ScriptSink.h"

#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dovrel {

using EventId = std::uint32_t;

// Names of the events the shell emits itself.
namespace events {
inline constexpr std::string_view kResized = "shell://resize";
inline constexpr std::string_view kMoved = "shell://move";
inline constexpr std::string_view kCloseRequested = "shell://close-requested";
inline constexpr std::string_view kDestroyed = "shell://destroyed";
inline constexpr std::string_view kFocus = "shell://focus";
inline constexpr std::string_view kBlur = "shell://blur";
inline constexpr std::string_view kScaleChanged = "shell://scale-change";
inline constexpr std::string_view kThemeChanged = "shell://theme-changed";
inline constexpr std::string_view kDragEnter = "shell://drag-enter";
inline constexpr std::string_view kDragOver = "shell://drag-over";
inline constexpr std::string_view kDragDrop = "shell://drag-drop";
inline constexpr std::string_view kDragLeave = "shell://drag-leave";
} // namespace events

// Every character a Unicode letter or digit, or one of - / : _ (the empty name is valid).
bool isValidEventName(std::string_view name);
// The name itself, or the event-name error.
Result<std::string> decodeEventName(const nlohmann::json& value);

// Whom an event is addressed to, or what a subscription listens for.
struct EventTarget {
    enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
    Kind kind = Kind::Any;
    std::string label; // for AnyLabel, Window, Webview and WebviewWindow

    nlohmann::json toJson() const;
    friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

// Which subscriptions one emission reaches.
class EventFilter {
public:
    static EventFilter all() { return EventFilter(Mode::All, {}); }
    // `emit_to`: a target of kind Any reaches all; otherwise the matching table.
    static EventFilter to(EventTarget target);
    // Built-in window events: Any, or Window / WebviewWindow subscriptions with the label.
    static EventFilter window(std::string label) { return {Mode::Window, {{}, std::move(label)}}; }
    // Events of a web view that does not share its window's label.
    static EventFilter webview(std::string label) {
        return {Mode::Webview, {{}, std::move(label)}};
    }

    bool accepts(const EventTarget& subscription) const;

private:
    enum class Mode { All, Target, Window, Webview };
    EventFilter(Mode mode, EventTarget target) : mode_(mode), target_(std::move(target)) {}
    Mode mode_;
    EventTarget target_;
};

// The script that records a subscription in the page's registry.
std::string listenScript(std::string_view event, EventId id, const EventTarget& target,
                         std::uint32_t handler);
// The script that hands one event to the page's delivery function for `ids`.
std::string eventDeliveryScript(std::string_view event, std::string_view payloadJson,
                                const std::vector<EventId>& ids);

// A payload as JSON text. Text that is not UTF-8 (a Linux file name, say) is written with U+FFFD
// rather than refused.
template <typename Json>
std::string payloadText(const Json& payload) {
    return json::write(payload);
}

// What one document may hold of subscriptions: far above what a page of the product makes, and
// each one is kept in the shell until the document goes. Past either bound `listen` fails with
// eventListenersRefusedText(); without them a page could grow the process at will (200 000
// listens of 4 KB names took 1.3 GB).
inline constexpr std::size_t kMaxEventListeners = 16384;
// The bytes of their event names and target labels, counted once per subscription.
inline constexpr std::size_t kMaxEventListenerBytes = std::size_t(4) << 20;
std::string eventListenersRefusedText();

// The native listener registry of every web view and the delivery of emitted events. A web view's
// subscriptions belong to the document that made them: when another document commits, they are
// forgotten, so nothing a page subscribed to reaches the page that follows it.
// Thread: any.
class EventBus {
public:
    explicit EventBus(ScriptSink& sink) : sink_(sink) {}

    // `page` is now the document of its web view; the earlier document's subscriptions go.
    void openDocument(const PageAddress& page);
    // Registers a subscription of `page`: its page records it first, then the registry; answers
    // the new event id. A page that is no longer its web view's document subscribes nothing; one
    // past its bounds (kMaxEventListeners, kMaxEventListenerBytes) gets an error.
    Result<EventId> listen(const PageAddress& page, const std::string& event,
                           const EventTarget& target, std::uint32_t handler);
    // Removes a subscription of `page`; an id that is not registered is no error.
    void unlisten(const PageAddress& page, const std::string& event, EventId id);
    // Delivers the payload to the matching subscriptions of every web view.
    void emit(std::string_view event, const nlohmann::json& payload, const EventFilter& filter);
    // The same with the payload as JSON text (see payloadText).
    void emitJson(std::string_view event, std::string_view payloadJson, const EventFilter& filter);

    // Whether a page has taken over close requests of the window `label`.
    bool closeRequestTakenOver(const std::string& label) const;
    // Forgets the subscriptions of a web view that is gone.
    void dropWebview(const std::string& webview);
    // The ids subscribed to `event` in `webview`, in registration order.
    std::vector<EventId> subscriptions(const std::string& webview, const std::string& event) const;

private:
    struct Subscription {
        EventId id;
        EventTarget target;
    };
    using Listeners = std::unordered_map<std::string, std::vector<Subscription>>;
    struct Document {
        PageAddress page;
        Listeners listeners;
        std::size_t count = 0; // subscriptions held
        std::size_t bytes = 0; // their names' and labels' bytes
    };
    static std::size_t bytesOf(const std::string& event, const EventTarget& target) {
        return event.size() + target.label.size();
    }

    ScriptSink& sink_;
    std::atomic<EventId> nextId_{0};
    using Registry = std::unordered_map<std::string, Document>; // by web-view label
    Guarded<Registry> registry_;
};

} // namespace dovrel

namespace dovrel::json {
template <>
struct Decoder<EventTarget> {
    static Result<EventTarget> decode(const Value& value);
};
} // namespace dovrel::json
