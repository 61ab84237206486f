// The notification plugin entry. Its commands come later: until then the dispatcher answers its
// granted names "Command {} not found".
#include "notification/NotificationPlugin.h"

#include "bridge/ScriptTemplate.h"
#include "bridge/PageScripts.h"

namespace dovrel {

// Works on its own copy, so the template passed in stays as it was.
std::string prepareNotificationScript(std::string_view scriptTemplate, bool isWindows) {
    // The flag is a bare expression in the script, not a string: the text true or false.
    std::string script(scriptTemplate);
    // In quotes, "false" would be a non-empty string, which JavaScript treats as true.
    replaceEvery(script, "__TEMPLATE_windows__", isWindows ? "true" : "false");
    return script;
}

Plugin makeNotificationPlugin(const PluginDependencies& /*dependencies*/) {
    return Plugin{
        .name = std::string(kNotificationPluginName),
        .pageScript = prepareNotificationScript(embedded::kNotificationPolyfillScript, false),
    };
}

} // namespace dovrel
