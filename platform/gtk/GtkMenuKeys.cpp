// Shortcuts as GTK names them: the GDK key of each key code, and the modifier mask.
#include "platform/gtk/GtkMenuKeys.h"

#include <array>
#include <string_view>
#include <utility>

namespace dovrel::gtk {
namespace {

// The GDK key of every named key code, in the order of the list.
constexpr std::array<std::pair<std::string_view, guint>, kNamedKeyCodes.size()> kNamedKeys = {{
    {"Backquote", GDK_KEY_grave},
    {"Backslash", GDK_KEY_backslash},
    {"BracketLeft", GDK_KEY_bracketleft},
    {"BracketRight", GDK_KEY_bracketright},
    {"Comma", GDK_KEY_comma},
    {"Equal", GDK_KEY_equal},
    {"Plus", GDK_KEY_plus},
    {"Minus", GDK_KEY_minus},
    {"Period", GDK_KEY_period},
    {"Quote", GDK_KEY_apostrophe},
    {"Semicolon", GDK_KEY_semicolon},
    {"Slash", GDK_KEY_slash},
    {"Backspace", GDK_KEY_BackSpace},
    {"CapsLock", GDK_KEY_Caps_Lock},
    {"Enter", GDK_KEY_Return},
    {"Space", GDK_KEY_space},
    {"Tab", GDK_KEY_Tab},
    {"Delete", GDK_KEY_Delete},
    {"End", GDK_KEY_End},
    {"Home", GDK_KEY_Home},
    {"Insert", GDK_KEY_Insert},
    {"PageDown", GDK_KEY_Page_Down},
    {"PageUp", GDK_KEY_Page_Up},
    {"PrintScreen", GDK_KEY_Print},
    {"ScrollLock", GDK_KEY_Scroll_Lock},
    {"ArrowUp", GDK_KEY_Up},
    {"ArrowDown", GDK_KEY_Down},
    {"ArrowLeft", GDK_KEY_Left},
    {"ArrowRight", GDK_KEY_Right},
    {"NumLock", GDK_KEY_Num_Lock},
    {"Escape", GDK_KEY_Escape},
    {"NumpadAdd", GDK_KEY_KP_Add},
    {"NumpadSubtract", GDK_KEY_KP_Subtract},
    {"NumpadMultiply", GDK_KEY_KP_Multiply},
    {"NumpadDivide", GDK_KEY_KP_Divide},
}};
// The array's size comes from kNamedKeyCodes, so a row too many fails to compile, but a missing
// one would leave a zero-filled pair at the end. Comparing the names and refusing a zero key
// catches that, and also a row out of order.
static_assert(
    [] {
        for (std::size_t i = 0; i < kNamedKeyCodes.size(); ++i) {
            if (kNamedKeys[i].first != kNamedKeyCodes[i] || kNamedKeys[i].second == 0) {
                return false;
            }
        }
        return true;
    }(),
    "every named key code needs its GDK key, in the list's order");

// The GDK key for a key code; 0 for none.
} // namespace

// The patterned codes are computed first, told apart by length and prefix; whatever fits no
// pattern is looked up in kNamedKeys.
guint keyvalOf(std::string_view code) {
    auto digitAt = [&](std::size_t at) {
        return guint(code[at] - '0');
    };
    if (code.size() == 4 && code.starts_with("Key")) {
        // Gives the lowercase key, as Shift travels in the modifier mask: "KeyC" is GDK_KEY_a + 2,
        // GDK_KEY_c.
        return GDK_KEY_a + guint(code[3] - 'A');
    }
    if (code.size() == 6 && code.starts_with("Digit")) {
        return GDK_KEY_0 + digitAt(5);
    }
    // The exact length keeps "NumpadAdd" and its like out of this branch, so they reach the table.
    if (code.size() == 7 && code.starts_with("Numpad")) {
        return GDK_KEY_KP_0 + digitAt(6);
    }
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        // "F5" has one digit and "F12" two: 1 * 10 + 2 is 12, and GDK_KEY_F1 + 11 is GDK_KEY_F12.
        const guint n = code.size() == 2 ? digitAt(1) : digitAt(1) * 10 + digitAt(2);
        return GDK_KEY_F1 + n - 1;
    }
    for (const auto& [name, keyval] : kNamedKeys) {
        if (name == code) {
            return keyval;
        }
    }
    // GtkMenuSystem::update takes 0 as no shortcut and clears the item's label.
    return 0;
}

GdkModifierType modifiersOf(const KeyChord& chord) {
    int mask = 0;
    mask |= (chord.modifiers & KeyChord::Shift) != 0 ? GDK_SHIFT_MASK : 0;
    mask |= (chord.modifiers & KeyChord::Control) != 0 ? GDK_CONTROL_MASK : 0;
    // GDK has no mask named for Alt; MOD1 is the one it normally maps to.
    mask |= (chord.modifiers & KeyChord::Alt) != 0 ? GDK_MOD1_MASK : 0;
    mask |= (chord.modifiers & KeyChord::Super) != 0 ? GDK_SUPER_MASK : 0;
    // The masks are joined as an int because C++ does not turn an OR of plain enum values back
    // into the enum.
    return GdkModifierType(mask);
}

} // namespace dovrel::gtk
