// Thread: any. The page's scripts as the engine installs them: every run of adjacent scripts for
// the same frames becomes one engine script. The engine parses, compiles and runs each script it
// is given at document start on its own, which for twenty small scripts costs a third of the
// time they take together; as one script they run in the same order on the same global.
#pragma once

#include "platform/NativeWebView.h"

#include <vector>

namespace dovrel {

// Each script stands in its own block, and what it throws is reported as the engine reports an
// uncaught exception (`reportError`), so that the scripts after it still run. A block keeps a
// script's top-level `let`, `const` and `class` to itself, and a "use strict" prologue is only a
// string there: the scripts given here make their bindings on `window` (or with `var`), and are
// in sloppy mode. One script that does not parse now stops them all, where alone it stopped only
// itself: every script is the program's own, and the real-window tests load them all.
std::vector<UserScript> joinForInstallation(const std::vector<UserScript>& scripts);

} // namespace dovrel
