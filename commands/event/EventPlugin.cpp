// `listen`, `unlisten`, `emit` and `emit_to`, over the application's event bus.
#include "commands/event/EventPlugin.h"

#include "bridge/CommandArguments.h"
#include "bridge/Events.h"
#include "bridge/PageScripts.h"
#include "bridge/PluginDependencies.h"
#include "bridge/ScriptTemplate.h"

namespace dovrel {
namespace {

// Decoding and name checking happen in one step: a name that decodeEventName refuses ends the
// command before it reaches the bus.
Result<std::string> eventArgument(const CommandCall& call) {
    return argumentWith<std::string>(call, "event", decodeEventName);
}

Result<nlohmann::json> listen(EventBus& bus, const CommandCall& call) {
    DOVREL_TRY_ASSIGN(auto event, eventArgument(call));
    DOVREL_TRY_ASSIGN(auto target, argument<EventTarget>(call, "target"));
    DOVREL_TRY_ASSIGN(auto handler, argument<std::uint32_t>(call, "handler"));
    // The page records the subscription first; without the page there is nothing to record.
    DOVREL_TRY_ASSIGN(auto id, bus.listen(call.page, event, target, handler));
    return id;
}

// Succeeds as soon as both arguments decode. What the bus finds under the id is not passed on, so
// the page gets null either way.
Result<nlohmann::json> unlisten(EventBus& bus, const CommandCall& call) {
    DOVREL_TRY_ASSIGN(auto event, eventArgument(call));
    DOVREL_TRY_ASSIGN(auto id, argument<EventId>(call, "eventId"));
    bus.unlisten(call.page, event, id);
    return nullptr;
}

// Shared body of `emit` and `emit_to`. Only the targeted form reads `target`; one sent along with
// plain `emit` is ignored and the filter stays at all.
Result<nlohmann::json> emit(EventBus& bus, const CommandCall& call, bool targeted) {
    EventFilter filter = EventFilter::all();
    if (targeted) {
        DOVREL_TRY_ASSIGN(auto target, argument<EventTarget>(call, "target"));
        filter = EventFilter::to(std::move(target));
    }
    DOVREL_TRY_ASSIGN(auto event, eventArgument(call));
    DOVREL_TRY_ASSIGN(auto payload, optionalArgument<nlohmann::json>(call, "payload"));
    // A missing payload goes out as JSON null, so the bus gets a JSON value in both cases.
    bus.emit(event, payload.value_or(nullptr), filter);
    return nullptr;
}

} // namespace

std::string eventPluginScript() {
    // The slot takes script source, so it is filled raw: it has to stand in the result as code,
    // not as a quoted string.
    return renderTemplate(
        embedded::kEventPluginScript,
        {TemplateSlot::raw("unregister_listener_function", embedded::kUnregisterListenerScript)});
}

Plugin makeEventPlugin(const PluginDependencies& dependencies) {
    EventBus& bus = dependencies.events;
    // The handlers stored in the plugin refer to the bus instead of owning it, so the bus must
    // outlive the plugin. `body` is copied into each handler.
    auto on = [&bus](auto body) {
        return answering([&bus, body](const CommandCall& call) { return body(bus, call); });
    };
    return Plugin{
        .name = "event",
        .pageScript = eventPluginScript(),
        .commands = {
            {"listen", Runs::OnUiThread, on(listen)},
            {"unlisten", Runs::OnUiThread, on(unlisten)},
            {"emit", Runs::OnUiThread,
             on([](EventBus& b, const CommandCall& call) { return emit(b, call, false); })},
            {"emit_to", Runs::OnUiThread,
             on([](EventBus& b, const CommandCall& call) { return emit(b, call, true); })},
        }};
}

} // namespace dovrel
