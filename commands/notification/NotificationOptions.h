// Thread: any. The options a page sends with a notification, the action types it registers, and
// their decoding from page JSON.
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace dovrel {

// Fields of a calendar date and time, each optional.
struct CalendarInterval {
    std::optional<std::uint8_t> year, month, day, weekday, hour, minute, second;
};

// When a notification should be shown: exactly one of three forms. Decoded and checked, then
// unused: delivery is immediate.
struct Schedule {
    enum class Form { At, Interval, Every };
    Form form = Form::At;
    std::string date; // At: ISO 8601 date-time with UTC offset, as given
    bool repeating = false;
    CalendarInterval interval; // Interval
    std::string every;         // Every: "year", "month", "twoWeeks", …
    std::uint8_t count = 0;    // Every
    bool allowWhileIdle = false;
};

struct NotificationAttachment {
    std::string id;
    std::string url; // an absolute URL, checked by the URL parser and never opened
};

struct NotificationOptions {
    std::int32_t id = 0;
    std::optional<std::string> channelId;
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<Schedule> schedule;
    std::optional<std::string> largeBody;
    std::optional<std::string> summary;
    std::optional<std::string> actionTypeId;
    std::optional<std::string> group;
    bool groupSummary = false;
    std::optional<std::string> sound;
    std::vector<std::string> inboxLines;
    std::optional<std::string> icon;
    std::optional<std::string> largeIcon;
    std::optional<std::string> iconColor;
    std::vector<NotificationAttachment> attachments;
    nlohmann::json extra = nlohmann::json::object();
    bool ongoing = false;
    bool autoCancel = false;
    bool silent = false;
};

struct NotificationAction {
    std::string id;
    std::string title;
    bool requiresAuthentication = false;
    bool foreground = false;
    bool destructive = false;
    bool input = false;
    std::optional<std::string> inputButtonTitle;
    std::optional<std::string> inputPlaceholder;
};

struct NotificationActionType {
    std::string id;
    std::vector<NotificationAction> actions;
    std::optional<std::string> hiddenPreviewsBodyPlaceholder;
    bool customDismissAction = false;
    bool allowInCarPlay = false;
    bool hiddenPreviewsShowTitle = false;
    bool hiddenPreviewsShowSubtitle = false;
};

// Decodes the options record, as an object (unknown keys ignored) or as an array of the values
// in their documented order. `drawId` gives the id when none is set.
Result<NotificationOptions> decodeNotificationOptions(const nlohmann::json& value,
                                                      const std::function<std::int32_t()>& drawId);

// The options as an object with all twenty keys (absent values null), keys in byte order.
nlohmann::json encodeNotificationOptions(const NotificationOptions& options);

Result<std::vector<NotificationActionType>> decodeActionTypes(const nlohmann::json& value);

// A random signed 32-bit id from a generator per thread, seeded by the operating system.
std::int32_t randomNotificationId();

} // namespace dovrel
