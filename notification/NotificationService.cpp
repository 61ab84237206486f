// The notification service entry. Its commands are not routed yet, so it handles no call.
#include "notification/NotificationService.h"

#include "bridge/ScriptTemplate.h"
#include "notification/NotificationScripts.h"

namespace dovrel {

std::string prepareNotificationScript(std::string_view scriptTemplate, bool isWindows) {
    // The flag is a bare expression in the script, not a string: the text true or false.
    std::string script(scriptTemplate);
    replaceEvery(script, "__TEMPLATE_windows__", isWindows ? "true" : "false");
    return script;
}

Service makeNotificationService() {
    return Service{
        .name = std::string(kNotificationServiceName),
        .pageScript = prepareNotificationScript(embedded::kNotificationPolyfillScript, false),
        .setup = nullptr,
        .handle = [](CommandCall&) { return false; },
    };
}

} // namespace dovrel
