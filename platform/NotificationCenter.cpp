// Sound names for the desktop's notification service.
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace dovrel {

std::optional<std::string> desktopSoundName(const std::optional<std::string>& sound) {
    if (!sound || sound->empty()) {
        return std::nullopt;
    }
    if (*sound == "NSUserNotificationDefaultSoundName") {
        return "message-new-instant";
    }
    const bool plain = sound->size() <= 128 && std::ranges::all_of(*sound, [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
                       });
    if (!plain || sound->front() == '.') {
        return std::nullopt;
    }
    return sound;
}

} // namespace dovrel
