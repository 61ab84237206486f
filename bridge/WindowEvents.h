// Thread: UI. The window system's reports about a window, turned into the built-in events and
// their payloads (physical pixels; objects with their members in a fixed order).
#pragma once

#include "bridge/Events.h"
#include "platform/NativeWindow.h"

#include <string>

namespace dovrel {

class WindowEvents {
public:
    explicit WindowEvents(EventBus& bus) : bus_(bus) {}

    void closeRequested(const std::string& window);
    void destroyed(const std::string& window);
    void resized(const std::string& window, PhysicalSize size);
    void moved(const std::string& window, PhysicalPosition position);
    void focusChanged(const std::string& window, bool focused);
    void scaleFactorChanged(const std::string& window, double scale, PhysicalSize size);
    void themeChanged(const std::string& window, Theme theme);
    // File drags go to the window's web view, which carries the window's label.
    void fileDrag(const std::string& window, const FileDragEvent& drag);

private:
    void emit(const std::string& window, std::string_view event,
              const nlohmann::ordered_json& payload);

    EventBus& bus_;
};

} // namespace dovrel
