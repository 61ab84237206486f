// Thread: any. Menu shortcuts written as text ("CmdOrCtrl+Shift+Z"): modifier names and one key
// joined by "+", names compared without regard to case.
#pragma once

#include "base/Error.h"
#include "platform/OsProfile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dovrel::menu {

struct Accelerator {
    enum Modifier : std::uint8_t { Shift = 1, Control = 2, Alt = 4, Super = 8 };
    std::uint8_t modifiers = 0;
    // The key's code: "KeyA"…"KeyZ", "Digit0"…"Digit9", "F1"…"F24", or a named key such as
    // "Enter", "ArrowUp", "Minus", "Numpad5".
    std::string key;

    friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Parses `text`. "CommandOrControl" (and its short forms) is Command (Super) on macOS and
// Control elsewhere, as `profile` says. A name that is neither a modifier nor a key fails with
// `Couldn't recognize "<name>" as a valid Accelerator hotkey code`.
Result<Accelerator> parseAccelerator(std::string_view text, const OsProfile& profile);

} // namespace dovrel::menu
