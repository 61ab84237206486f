// Event names and targets, the matching rules, the page scripts and the listener registry.
#include "bridge/Events.h"

#include "base/JsonWriter.h"
#include "base/Utf8.h"
#include "bridge/PageScripts.h"
#include "bridge/ScriptTemplate.h"

#include <algorithm>
#include <array>
#include <unicode/uchar.h>
#include <utility>

namespace dovrel {
namespace {

// Keeps the event listeners of the document shown in each web view and delivers events to pages as
// scripts. `openDocument` has to record a page before `listen` accepts it; `listen` then sends the
// page its script and records the subscription. Emitting picks the subscriptions a filter accepts
// and sends each document one script with their ids. One lock guards the registry, and it is
// released before a script goes to the sink. Names are checked by `decodeEventName`, not by the
// bus, so callers must pass names that already follow the rule.
constexpr std::string_view kRegistryObject = "__internal_unstable_listeners_object_id__";
constexpr std::string_view kDeliveryFunction = "__internal_unstable_listeners_function_id__";

// Read in both directions: `kindName` looks up the text for a kind, and the decoder looks up the
// kind for a text and lists these names in its error. A kind without a row would be written as
// `Any`.
constexpr std::array<std::pair<std::string_view, EventTarget::Kind>, 6> kKinds{{
    {"Any", EventTarget::Kind::Any},
    {"AnyLabel", EventTarget::Kind::AnyLabel},
    {"App", EventTarget::Kind::App},
    {"Window", EventTarget::Kind::Window},
    {"Webview", EventTarget::Kind::Webview},
    {"WebviewWindow", EventTarget::Kind::WebviewWindow},
}};

// Decides both whether `toJson` writes a label and whether the decoder demands one, so the two
// forms stay in step.
bool isLabelled(EventTarget::Kind kind) {
    return kind != EventTarget::Kind::Any && kind != EventTarget::Kind::App;
}

std::string_view kindName(EventTarget::Kind kind) {
    for (const auto& [name, value] : kKinds) {
        if (value == kind) {
            return name;
        }
    }
    return "Any";
}

bool isLetterOrDigit(char32_t c) {
    if (c < 0x80) {
        // Setting bit 0x20 folds upper case onto lower: `A` (0x41) becomes `a` (0x61), while `@`
        // (0x40) becomes 0x60, just below the range.
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    }
    // Beyond ASCII, alphabetic characters and the three number categories pass, so both `é` and
    // `½` are allowed.
    const auto type = u_charType(UChar32(c));
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER ||
           type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// An emit target reaches a subscription of the same kind and label, AnyLabel reaches every
// labelled kind, and every labelled kind reaches AnyLabel subscriptions.
bool matchesTarget(const EventTarget& emitted, const EventTarget& subscription) {
    using Kind = EventTarget::Kind;
    if (subscription.kind == Kind::Any) {
        return true;
    }
    // An App emit stops here: labelled subscriptions do not get it, and Any subscriptions were
    // accepted above.
    if (emitted.kind == Kind::App) {
        return subscription.kind == Kind::App;
    }
    if (subscription.kind == Kind::App || subscription.label != emitted.label) {
        return false;
    }
    // Labels are equal by now, so only the kinds decide. An emit to Window `main` reaches Window
    // and AnyLabel subscriptions for `main`, but not a Webview one.
    return emitted.kind == Kind::AnyLabel || subscription.kind == Kind::AnyLabel ||
           subscription.kind == emitted.kind;
}

} // namespace

bool isValidEventName(std::string_view name) {
    // Checked first so that the decoding below only sees well-formed text.
    if (!isValidUtf8(name)) {
        return false;
    }
    for (char32_t c : decodeUtf8(name)) {
        if (!isLetterOrDigit(c) && c != '-' && c != '/' && c != ':' && c != '_') {
            return false;
        }
    }
    return true;
}

Result<std::string> decodeEventName(const nlohmann::json& value) {
    auto name = json::Decoder<std::string>::decode(value);
    if (!name) {
        return name;
    }
    if (!isValidEventName(*name)) {
        return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and "
                    "`_`.");
    }
    return name;
}

nlohmann::json EventTarget::toJson() const {
    nlohmann::json out = {{"kind", kindName(kind)}};
    if (isLabelled(kind)) {
        out["label"] = label;
    }
    return out;
}

// Any becomes the unfiltered mode, because `matchesTarget` has no case for an emitted Any and
// would compare its label instead.
EventFilter EventFilter::to(EventTarget target) {
    if (target.kind == EventTarget::Kind::Any) {
        return all();
    }
    return {Mode::Target, std::move(target)};
}

bool EventFilter::accepts(const EventTarget& subscription) const {
    using Kind = EventTarget::Kind;
    switch (mode_) {
    case Mode::All:
        return true;
    case Mode::Target:
        return matchesTarget(target_, subscription);
    // Only the label of `target_` counts in the Window and Webview modes, not its kind. AnyLabel
    // and App subscriptions are left out, unlike in Target mode, where a labelled emit reaches
    // AnyLabel.
    case Mode::Window:
        return subscription.kind == Kind::Any ||
               ((subscription.kind == Kind::Window || subscription.kind == Kind::WebviewWindow) &&
                subscription.label == target_.label);
    case Mode::Webview:
        return subscription.kind == Kind::Any ||
               ((subscription.kind == Kind::Webview || subscription.kind == Kind::WebviewWindow) &&
                subscription.label == target_.label);
    }
    return false;
}

std::string listenScript(std::string_view event, EventId id, const EventTarget& target,
                         std::uint32_t handler) {
    // The name rule keeps quotes and backslashes out of event names, so they go in as they are.
    static const PreparedTemplate script(embedded::kListenScript,
                                         {"registry", "event", "id", "target", "handler"});
    // Values follow the order of the placeholder names above. The target goes through the JSON
    // writer because its label, unlike the event name, is under no character rule here.
    return script.fill({kRegistryObject, event, std::to_string(id), json::write(target.toJson()),
                        std::to_string(handler)});
}

// Builds the script for one document. Ids 3, 7 and 12 become `3,7,12`, and no ids give an empty
// list. The payload is inserted as it is, so it must already be JSON text.
std::string eventDeliveryScript(std::string_view event, std::string_view payloadJson,
                                const std::vector<EventId>& ids) {
    static const PreparedTemplate script(embedded::kEventDeliveryScript,
                                         {"delivery", "event", "payload", "ids"});
    std::string list;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i != 0) {
            list += ',';
        }
        list += std::to_string(ids[i]);
    }
    return script.fill({kDeliveryFunction, event, payloadJson, list});
}

std::string eventListenersRefusedText() {
    return "listen refused: the page already has " + std::to_string(kMaxEventListeners) +
           " listeners or " + std::to_string(kMaxEventListenerBytes) +
           " bytes of their event names and labels";
}

// Replaces whatever the web view had, so listeners of the previous document end with it and their
// ids are no longer delivered to.
void EventBus::openDocument(const PageAddress& page) {
    (*registry_.lock())[page.webview] = Document{page, {}};
}

Result<EventId> EventBus::listen(const PageAddress& page, const std::string& event,
                                 const EventTarget& target, std::uint32_t handler) {
    // Measured by the same function in `unlisten`, so removing a listener gives back what adding
    // it took.
    const std::size_t bytes = bytesOf(event, target);
    // Comparing the whole page address, not just the web view, turns away a call from a document
    // that has since been replaced. It takes the registry as a parameter because the lock is
    // acquired twice.
    auto current = [&](const Registry& registry) -> const Document* {
        auto view = registry.find(page.webview);
        return view != registry.end() && view->second.page == page ? &view->second : nullptr;
    };
    {
        auto registry = registry_.lock();
        const Document* document = current(*registry);
        if (document == nullptr) {
            return fail("webview `" + page.webview + "` not found");
        }
        // Filling the byte limit exactly is allowed: with a limit of 100 and 90 in use, a listener
        // of 10 passes and one of 11 is refused.
        if (document->count >= kMaxEventListeners ||
            bytes > kMaxEventListenerBytes - document->bytes) {
            return fail(eventListenersRefusedText());
        }
    }
    // Relaxed order is enough, since the counter only has to hand out distinct ids and orders no
    // other data.
    const EventId id = nextId_.fetch_add(1, std::memory_order_relaxed);
    // Sent before the subscription is recorded, so no delivery script naming this id can be handed
    // to the sink ahead of the script that registers it. The lock is not held during the call.
    sink_.evaluate(page, listenScript(event, id, target, handler));
    auto registry = registry_.lock();
    if (current(*registry) != nullptr) { // not when another document committed meanwhile
        Document& document = (*registry)[page.webview];
        document.listeners[event].push_back({id, target});
        ++document.count;
        document.bytes += bytes;
    }
    return id;
}

// An outdated page, an unknown event or an unknown id changes nothing and is not reported to the
// caller.
void EventBus::unlisten(const PageAddress& page, const std::string& event, EventId id) {
    auto registry = registry_.lock();
    auto view = registry->find(page.webview);
    if (view == registry->end() || view->second.page != page) {
        return;
    }
    Document& document = view->second;
    auto listeners = document.listeners.find(event);
    if (listeners == document.listeners.end()) {
        return;
    }
    // The predicate also settles the totals, so count and bytes drop exactly for the entries being
    // erased.
    std::erase_if(listeners->second, [&](const Subscription& s) {
        if (s.id != id) {
            return false;
        }
        --document.count;
        document.bytes -= bytesOf(event, s.target);
        return true;
    });
    // Dropping the empty list lets `emitJson` skip this document for the event instead of sending
    // it a script.
    if (listeners->second.empty()) {
        document.listeners.erase(listeners);
    }
}

void EventBus::emit(std::string_view event, const nlohmann::json& payload,
                    const EventFilter& filter) {
    emitJson(event, payloadText(payload), filter);
}

void EventBus::emitJson(std::string_view event, std::string_view payloadJson,
                        const EventFilter& filter) {
    // Scripts are built under the lock and handed over after it, in registry order.
    std::vector<std::pair<PageAddress, std::string>> deliveries;
    {
        auto registry = registry_.lock();
        const std::string name(event);
        for (const auto& [webview, document] : *registry) {
            auto entry = document.listeners.find(name);
            if (entry == document.listeners.end()) {
                continue;
            }
            std::vector<EventId> ids;
            ids.reserve(entry->second.size());
            for (const Subscription& s : entry->second) {
                if (filter.accepts(s.target)) {
                    ids.push_back(s.id);
                }
            }
            // Sent for each document that has the event in its list, even when the filter accepted
            // none of its subscriptions; the id list is then empty. The page address is copied
            // because the registry may change once the lock is gone.
            deliveries.emplace_back(document.page, eventDeliveryScript(event, payloadJson, ids));
        }
    }
    for (auto& [page, script] : deliveries) {
        sink_.evaluate(page, std::move(script));
    }
}

// Looks through the documents of all web views, so a page may take over the close request of a
// window other than its own. Only Window and WebviewWindow subscriptions with this label count;
// Any and AnyLabel listeners may hear the event but do not take it over.
bool EventBus::closeRequestTakenOver(const std::string& label) const {
    using Kind = EventTarget::Kind;
    auto registry = registry_.lock();
    const std::string name(events::kCloseRequested);
    for (const auto& [webview, document] : *registry) {
        auto entry = document.listeners.find(name);
        if (entry == document.listeners.end()) {
            continue;
        }
        for (const Subscription& s : entry->second) {
            if ((s.target.kind == Kind::Window || s.target.kind == Kind::WebviewWindow) &&
                s.target.label == label) {
                return true;
            }
        }
    }
    return false;
}

void EventBus::dropWebview(const std::string& webview) {
    registry_.lock()->erase(webview);
}

// Gives the ids in the order they were registered, whatever their targets; an unknown web view or
// event gives an empty list.
std::vector<EventId> EventBus::subscriptions(const std::string& webview,
                                             const std::string& event) const {
    auto registry = registry_.lock();
    std::vector<EventId> ids;
    auto view = registry->find(webview);
    if (view != registry->end()) {
        if (auto entry = view->second.listeners.find(event);
            entry != view->second.listeners.end()) {
            for (const Subscription& s : entry->second) {
                ids.push_back(s.id);
            }
        }
    }
    return ids;
}

} // namespace dovrel

namespace dovrel::json {

Result<EventTarget> Decoder<EventTarget>::decode(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(invalidType(value, "an event target"));
    }
    const Value* kindMember = member(value, "kind");
    if (kindMember == nullptr) {
        return std::unexpected(missingField("kind"));
    }
    if (!kindMember->is_string()) {
        return std::unexpected(invalidType(*kindMember, "variant identifier"));
    }
    const auto& kindText = kindMember->get_ref<const std::string&>();
    // The match is exact, so `window` is not accepted for `Window`.
    const auto* known = std::ranges::find(kKinds, std::string_view(kindText),
                                          &std::pair<std::string_view, EventTarget::Kind>::first);
    if (known == kKinds.end()) {
        std::vector<std::string> names;
        for (const auto& [name, kind] : kKinds) {
            names.emplace_back(name);
        }
        return std::unexpected(unknownVariant(kindText, names));
    }
    EventTarget target;
    target.kind = known->second;
    // A label sent with Any or App is ignored rather than refused, while the other kinds fail
    // without one.
    if (isLabelled(target.kind)) {
        DOVREL_TRY_ASSIGN(target.label, requiredMember<std::string>(value, "label"));
    }
    return target;
}

} // namespace dovrel::json
