// Built-in window events and their payloads.
#include "bridge/WindowEvents.h"

#include "bridge/GeometryJson.h"

#include <cmath>

namespace dovrel {
namespace {

using Ordered = nlohmann::ordered_json;

} // namespace

// Common route for the events of this class apart from file drags, which need another filter.
// Callers with nothing to report pass nullptr, which converts to a JSON null value, so the event
// still has a payload.
void WindowEvents::emit(const std::string& window, std::string_view event,
                        const nlohmann::ordered_json& payload) {
    bus_.emitJson(event, payloadText(payload), EventFilter::window(window));
}

void WindowEvents::closeRequested(const std::string& window) {
    emit(window, events::kCloseRequested, nullptr);
}

void WindowEvents::destroyed(const std::string& window) {
    emit(window, events::kDestroyed, nullptr);
}

void WindowEvents::resized(const std::string& window, PhysicalSize size) {
    emit(window, events::kResized, sizeJson(size));
}

void WindowEvents::moved(const std::string& window, PhysicalPosition position) {
    emit(window, events::kMoved, positionJson(position));
}

void WindowEvents::focusChanged(const std::string& window, bool focused) {
    emit(window, focused ? events::kFocus : events::kBlur, nullptr);
}

void WindowEvents::scaleFactorChanged(const std::string& window, double scale, PhysicalSize size) {
    // JSON has no form for NaN or infinity, so such a scale is stored as an explicit null, while
    // 1.5 stays 1.5.
    Ordered factor = std::isfinite(scale) ? Ordered(scale) : Ordered();
    emit(window, events::kScaleChanged, Ordered{{"scaleFactor", factor}, {"size", sizeJson(size)}});
}

void WindowEvents::themeChanged(const std::string& window, Theme theme) {
    // A theme other than Dark is reported as "light", so a new Theme value would need its own case
    // here.
    emit(window, events::kThemeChanged, Ordered(theme == Theme::Dark ? "dark" : "light"));
}

void WindowEvents::fileDrag(const std::string& window, const FileDragEvent& drag) {
    // This filter names the label with kind AnyLabel instead of using EventFilter::window, which
    // is why the method calls the bus directly and not through emit.
    const EventFilter filter =
        EventFilter::to({.kind = EventTarget::Kind::AnyLabel, .label = window});
    const Ordered position = positionJson(drag.position);
    switch (drag.kind) {
    // Entering and dropping share one payload, paths first and then position; the inner test picks
    // just the event name.
    case FileDragEvent::Kind::Enter:
    case FileDragEvent::Kind::Drop:
        bus_.emitJson(drag.kind == FileDragEvent::Kind::Enter ? events::kDragEnter
                                                              : events::kDragDrop,
                      payloadText(Ordered{{"paths", drag.paths}, {"position", position}}), filter);
        break;
    case FileDragEvent::Kind::Over:
        bus_.emitJson(events::kDragOver, payloadText(Ordered{{"position", position}}), filter);
        break;
    case FileDragEvent::Kind::Leave:
        // emitJson takes text that is already JSON, so the literal "null" needs no payloadText.
        bus_.emitJson(events::kDragLeave, "null", filter);
        break;
    }
}

} // namespace dovrel
