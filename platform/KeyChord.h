// Thread: any. A keyboard shortcut as modifiers and one key code, independent of any toolkit.
#pragma once

#include <cstdint>
#include <string>

namespace dovrel {

struct KeyChord {
    enum Modifier : std::uint8_t { Shift = 1, Control = 2, Alt = 4, Super = 8 };
    std::uint8_t modifiers = 0;
    // The key's code: "KeyA"…"KeyZ", "Digit0"…"Digit9", "F1"…"F24", or a named key such as
    // "Enter", "ArrowUp", "Minus", "Numpad5".
    std::string key;

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

} // namespace dovrel
