// `listen`, `unlisten`, `emit` and `emit_to`, over the application's event bus.
#include "commands/EventCommands.h"

#include "bridge/CommandArguments.h"
#include "bridge/Events.h"

namespace dovrel {
namespace {

// The commands here read the event name through this one helper, so a name that decodeEventName
// refuses is refused alike for subscribing, unsubscribing and emitting.
Result<std::string> eventArgument(const CommandCall& call) {
    return argumentWith<std::string>(call, "event", decodeEventName);
}

// The arguments are decoded in the order event, target, handler, and the first failure is
// returned. The bus is not touched until all three are good, so a bad call leaves no subscription
// behind.
Result<nlohmann::json> listen(const CommandCall& call) {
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
    auto id = call.environment->events().listen(call.page, *event, *target, *handler);
    if (!id) {
        return std::unexpected(id.error());
    }
    // The page needs this id later: `unlisten` expects it back as `eventId`, together with the
    // event name.
    return *id;
}

Result<nlohmann::json> unlisten(const CommandCall& call) {
    auto event = eventArgument(call);
    if (!event) {
        return std::unexpected(event.error());
    }
    auto id = argument<EventId>(call, "eventId");
    if (!id) {
        return std::unexpected(id.error());
    }
    // The calling page goes along with the id. Nothing is read back from the bus, so the answer is
    // null once both arguments decode.
    call.environment->events().unlisten(call.page, *event, *id);
    return nullptr;
}

Result<nlohmann::json> emit(const CommandCall& call, bool targeted) {
    EventFilter filter = EventFilter::all();
    // For plain `emit` a `target` argument is not even read, and the filter stays at all; for
    // `emit_to` a missing or malformed target fails the call before anything is sent.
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
    // Two layers are unwrapped here: the outer one, checked above, is a decoding failure; the
    // inner one is an absent payload, which is sent as null.
    call.environment->events().emit(*event, payload->value_or(nullptr), filter);
    return nullptr;
}

} // namespace

// The handler captures nothing and finds the bus through the call's environment, so the service
// has no lifetime ties. Failed results are passed to `respond` as well, and still count as
// handled.
Service makeEventService() {
    return Service{
        .name = "event",
        .handle =
            [](CommandCall& call) {
                if (call.command == "listen") {
                    call.respond(listen(call));
                } else if (call.command == "unlisten") {
                    call.respond(unlisten(call));
                } else if (call.command == "emit") {
                    call.respond(emit(call, false));
                } else if (call.command == "emit_to") {
                    call.respond(emit(call, true));
                } else {
                    return false;
                }
                return true;
            },
    };
}

} // namespace dovrel
