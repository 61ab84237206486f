// The page's scripts joined for installation.
#include "platform/UserScripts.h"

#include <string_view>

namespace dovrel {

std::vector<UserScript> joinForInstallation(const std::vector<UserScript>& scripts) {
    std::vector<UserScript> joined;
    for (const UserScript& script : scripts) {
        if (joined.empty() || joined.back().mainFrameOnly != script.mainFrameOnly) {
            joined.push_back(UserScript{{}, script.mainFrameOnly});
        }
        std::string& source = joined.back().source;
        // The newline before the closing brace ends a line comment the script may end with.
        constexpr std::string_view kOpen = "try {\n";
        constexpr std::string_view kClose = "\n} catch (error) {\n  reportError(error)\n}\n";
        source.reserve(source.size() + kOpen.size() + script.source.size() + kClose.size());
        source.append(kOpen).append(script.source).append(kClose);
    }
    return joined;
}

} // namespace dovrel
