// Thread: UI. The desktop's notification service: showing a notification and hearing how the
// user answered it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dovrel {

struct OsNotificationAction {
    std::string id;
    std::string title;
};

// What the shell asks the desktop to show. Everything here is chosen by the shell or is plain
// text from the page: the page never names a file, a URL or an icon.
struct OsNotificationRequest {
    std::string identity;                      // the application identifier, "com.dovrel.desktop"
    std::string appName;                       // "Dovrel"
    std::string title;                         // may be empty
    std::string body;                          // plain text; may be empty
    std::optional<std::string> sound;          // a sound name
    std::vector<OsNotificationAction> actions; // buttons, in order
};

// Plain: shown, nothing awaited. Tracked: the user's answer is awaited when there are buttons.
enum class DeliveryMode { Plain, Tracked };

// How a notification ended, in the order of the desktop-neutral outcome list.
struct DeliveryOutcome {
    enum class Kind { None, ActionButton, CloseButton, ContentsClick, Reply };
    Kind kind = Kind::None;
    std::string value; // ActionButton: the action's id; CloseButton: a title; Reply: the text

    friend bool operator==(const DeliveryOutcome&, const DeliveryOutcome&) = default;
};

// The name of `sound` in the freedesktop sound theme: the macOS default-sound constant
// ("NSUserNotificationDefaultSoundName") is the theme's "message-new-instant"; any other name
// is used as it is when it is a plain theme name (letters, digits, ".", "_", "-"), and dropped
// otherwise: a page never makes the desktop look up a path.
std::optional<std::string> desktopSoundName(const std::optional<std::string>& sound);

struct NotificationStyle;

// The button titles a notification with `actions` shows in `style`: one per action, or, where
// one button lists several actions, that button's title followed by the listed titles (a comma
// in a title splits it into two entries there, as that service does).
std::vector<std::string> buttonTitles(const NotificationStyle& style,
                                      const std::vector<OsNotificationAction>& actions);

// The action a pressed button stands for where buttons are reported by title: the last action
// with that title; the first action when none has it (the listing button itself was pressed).
std::string actionIdForTitle(const std::vector<OsNotificationAction>& actions,
                             std::string_view title);

class NotificationCenter {
public:
    using OutcomeHandler = std::function<void(DeliveryOutcome)>;

    virtual ~NotificationCenter() = default;
    // Shows `request`. `onOutcome` is called exactly once, on the UI thread, and never from within
    // this call: for a plain notification, or a tracked one without buttons, with None once the
    // service has taken it (or has failed to, or two seconds have passed); for a tracked one with
    // buttons, with the user's answer, or None when it closes unanswered. Nothing blocks: no
    // thread waits for the service or the user.
    virtual void deliver(OsNotificationRequest request, DeliveryMode mode,
                         OutcomeHandler onOutcome) = 0;

    // The user clicked one of the program's notifications (its body or a button): `onActivated`
    // is called on the UI thread with the activation token the service gave for the click (a
    // Wayland activation token or an X11 start-up id), or "" when it gave none, so that the
    // program can bring its window forward as the desktop allows. Called before the outcome.
    using ActivationHandler = std::function<void(const std::string& activationToken)>;
    virtual void setActivationHandler(ActivationHandler onActivated) = 0;
};

} // namespace dovrel
