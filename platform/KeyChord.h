// Thread: any. A keyboard shortcut as modifiers and one key code, independent of any toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dovrel {

struct KeyChord {
    enum Modifier : std::uint8_t { Shift = 1, Control = 2, Alt = 4, Super = 8 };
    std::uint8_t modifiers = 0;
    // The key's code: "KeyA"…"KeyZ", "Digit0"…"Digit9", "F1"…"F24", or a named key such as
    // "Enter", "ArrowUp", "Minus", "Numpad5".
    std::string key;

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// The codes of the named keys, the one list of them: the shortcut parser maps names to these,
// and each backend maps every one of them to its own key (checked where it is compiled).
inline constexpr std::array<std::string_view, 35> kNamedKeyCodes = {
    "Backquote",  "Backslash", "BracketLeft",    "BracketRight",   "Comma",       "Equal",
    "Plus",       "Minus",     "Period",         "Quote",          "Semicolon",   "Slash",
    "Backspace",  "CapsLock",  "Enter",          "Space",          "Tab",         "Delete",
    "End",        "Home",      "Insert",         "PageDown",       "PageUp",      "PrintScreen",
    "ScrollLock", "ArrowUp",   "ArrowDown",      "ArrowLeft",      "ArrowRight",  "NumLock",
    "Escape",     "NumpadAdd", "NumpadSubtract", "NumpadMultiply", "NumpadDivide"};

} // namespace dovrel
