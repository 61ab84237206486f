// `listen`, `unlisten`, `emit` and `emit_to`, over the application's event bus.
#include "commands/event/EventPlugin.h"

#include "bridge/CommandArguments.h"
#include "bridge/Events.h"
#include "bridge/PageScriptAssembly.h"
#include "bridge/PluginDependencies.h"

namespace dovrel {
namespace {

// Turns the four page commands into calls on one shared `EventBus`. Each handler decodes its
// arguments in turn and returns the first error, so the bus is touched only once they have all
// decoded. Event names pass through this one function, so subscribing and emitting accept the same
// names.
Result<std::string> eventArgument(const CommandCall& call) {
    return argumentWith<std::string>(call, "event", decodeEventName);
}

Result<nlohmann::json> listen(EventBus& bus, const CommandCall& call) {
    auto event = eventArgument(call);
    if (!event) {
        return std::unexpected(event.error());
    }
    auto target = argument<EventTarget>(call, "target");
    if (!target) {
        return std::unexpected(target.error());
    }
    auto handler = argument<std::uint32_t>(call, "handler");
    if (!handler) {
        return std::unexpected(handler.error());
    }
    // The page records the subscription first; without the page there is nothing to record.
    auto id = bus.listen(call.page, *event, *target, *handler);
    if (!id) {
        return std::unexpected(id.error());
    }
    // The page gets the bus's id; `unlisten` takes an id of this type as `eventId`, together with
    // the event name.
    return *id;
}

Result<nlohmann::json> unlisten(EventBus& bus, const CommandCall& call) {
    auto event = eventArgument(call);
    if (!event) {
        return std::unexpected(event.error());
    }
    auto id = argument<EventId>(call, "eventId");
    if (!id) {
        return std::unexpected(id.error());
    }
    // Nothing is read back from the bus, so the page is answered with null whatever the id was.
    bus.unlisten(call.page, *event, *id);
    return nullptr;
}

// Serves both emitting commands. Without `targeted`, a `target` argument is ignored and the filter
// stays at all. With it, the target is decoded first, so its error is reported ahead of a bad
// event name.
Result<nlohmann::json> emit(EventBus& bus, const CommandCall& call, bool targeted) {
    EventFilter filter = EventFilter::all();
    if (targeted) {
        auto target = argument<EventTarget>(call, "target");
        if (!target) {
            return std::unexpected(target.error());
        }
        filter = EventFilter::to(std::move(*target));
    }
    auto event = eventArgument(call);
    if (!event) {
        return std::unexpected(event.error());
    }
    auto payload = optionalArgument<nlohmann::json>(call, "payload");
    if (!payload) {
        return std::unexpected(payload.error());
    }
    // A missing payload is emitted as JSON null.
    bus.emit(*event, payload->value_or(nullptr), filter);
    return nullptr;
}

} // namespace

Plugin makeEventPlugin(const PluginDependencies& dependencies) {
    // The handlers hold this reference rather than a copy, so the bus must outlive the plugin.
    EventBus& bus = dependencies.events;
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
