// The safe graphics mode's decisions, over a view of the environment.
#include "app/SafeGraphics.h"

namespace dovrel {

// Answers from the lookup it is given and changes nothing itself, so the caller must apply the
// additions. A restart is possible only while the mode is not requested and some switch is still
// missing.
bool safeGraphicsRequested(const EnvironmentLookup& environment) {
    const auto value = environment(kSafeGraphicsVariable);
    return value && !value->empty() && *value != "0";
}

std::vector<EnvironmentVariable> safeGraphicsAdditions(const EnvironmentLookup& environment) {
    std::vector<EnvironmentVariable> additions;
    for (const EnvironmentVariable& variable : kSafeGraphicsSwitches) {
        // A switch set to an empty string counts as set and is left alone.
        if (!environment(variable.name)) {
            additions.push_back(variable);
        }
    }
    return additions;
}

std::string safeGraphicsLine(const EnvironmentLookup& environment) {
    std::string line = "dovrel: safe graphics mode:";
    for (const EnvironmentVariable& variable : kSafeGraphicsSwitches) {
        line += ' ';
        if (const auto set = environment(variable.name)) {
            line += std::string(variable.name) + "=" + *set + " (as set)";
        } else {
            line += std::string(variable.name) + "=" + std::string(variable.value);
        }
    }
    return line;
}

bool safeGraphicsRestartPossible(const EnvironmentLookup& environment) {
    return !safeGraphicsRequested(environment) && !safeGraphicsAdditions(environment).empty();
}

bool restartsInSafeGraphics(int endsBeforeFirstPage, bool restartPossible) {
    // Equality, not a minimum, makes this true at one count only: 1 gives false, 2 true and 3
    // false again.
    return restartPossible && endsBeforeFirstPage == kEarlyEndsBeforeSafeGraphics;
}

} // namespace dovrel
