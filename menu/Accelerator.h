// Thread: any. Menu shortcuts written as text ("CmdOrCtrl+Shift+Z"): modifier names and one key
// joined by "+", names compared without regard to case.
#pragma once

#include "base/Error.h"
#include "platform/KeyChord.h"
#include "platform/OsProfile.h"

#include <string>
#include <string_view>

namespace dovrel::menu {

// Parses `text`. "CommandOrControl" (and its short forms) is Command (Super) on macOS and
// Control elsewhere, as `profile` says. A name that is neither a modifier nor a key fails with
// `Couldn't recognize "<name>" as a valid Accelerator hotkey code`.
Result<KeyChord> parseAccelerator(std::string_view text, const OsProfile& profile);

} // namespace dovrel::menu
