// Sound names for the desktop's notification service.
#include "platform/NotificationCenter.h"

#include "platform/OsProfile.h"

#include <algorithm>

namespace dovrel {

// Translates between the page's notification data and the strings a desktop service takes or
// reports, keeping no state. Sound names are mapped or filtered, button titles are laid out for a
// style, and a pressed title is resolved to an id by searching the action list.
std::optional<std::string> desktopSoundName(const std::optional<std::string>& sound) {
    if (!sound || sound->empty()) {
        return std::nullopt;
    }
    if (*sound == kMacOsProfile.notifications.defaultSound) {
        return std::string(kLinuxProfile.notifications.defaultSound);
    }
    // Compared byte by byte with ASCII ranges, so non-ASCII characters fail; 128 bytes pass, 129
    // do not.
    const bool plain = sound->size() <= 128 && std::ranges::all_of(*sound, [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
                       });
    // The dot test drops names like "..", whose characters all pass; front() needs the empty check
    // above.
    if (!plain || sound->front() == '.') {
        return std::nullopt;
    }
    return sound;
}

std::vector<std::string> buttonTitles(const NotificationStyle& style,
                                      const std::vector<OsNotificationAction>& actions) {
    std::vector<std::string> titles;
    // With fewer than two actions no listing button is added, and a lone title keeps its commas.
    if (style.actionsButton.empty() || actions.size() < 2) {
        for (const OsNotificationAction& action : actions) {
            titles.push_back(action.title);
        }
        return titles;
    }
    titles.emplace_back(style.actionsButton);
    for (const OsNotificationAction& action : actions) {
        std::string_view rest = action.title;
        // Spaces and empty pieces survive: "Yes, no," gives "Yes", " no" and "".
        for (std::size_t comma = rest.find(','); comma != std::string_view::npos;
             comma = rest.find(',')) {
            titles.emplace_back(rest.substr(0, comma));
            rest.remove_prefix(comma + 1);
        }
        titles.emplace_back(rest);
    }
    return titles;
}

std::string actionIdForTitle(const std::vector<OsNotificationAction>& actions,
                             std::string_view title) {
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        if (it->title == title) {
            return it->id;
        }
    }
    return actions.empty() ? std::string() : actions.front().id;
}

} // namespace dovrel
