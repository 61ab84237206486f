// The shortcut parser: modifiers by name, then one key by its name, code or character.
#include "menu/Accelerator.h"

#include "base/Ascii.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace dovrel::menu {
namespace {

// Returns a view into the caller's buffer, empty if the text is all whitespace. The casts matter
// because std::isspace is undefined for negative char values, which non-ASCII bytes can be.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Modifier names, lower-cased; 0 stands for "Command on macOS, Control elsewhere".
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 14> kModifiers = {{
    {"shift", KeyChord::Shift},
    {"control", KeyChord::Control},
    {"ctrl", KeyChord::Control},
    {"alt", KeyChord::Alt},
    {"option", KeyChord::Alt},
    {"super", KeyChord::Super},
    {"command", KeyChord::Super},
    {"cmd", KeyChord::Super},
    {"meta", KeyChord::Super},
    {"commandorcontrol", 0},
    {"commandorctrl", 0},
    {"cmdorctrl", 0},
    {"cmdorcontrol", 0},
    {"primary", 0},
}};

// Named keys, lower-cased, with their codes: every name of a code, and only codes of the list.
constexpr std::array<std::pair<std::string_view, std::string_view>, 52> kNamedKeys = {{
    {"backquote", "Backquote"},
    {"`", "Backquote"},
    {"backslash", "Backslash"},
    {"\\", "Backslash"},
    {"bracketleft", "BracketLeft"},
    {"[", "BracketLeft"},
    {"bracketright", "BracketRight"},
    {"]", "BracketRight"},
    {"comma", "Comma"},
    {",", "Comma"},
    {"equal", "Equal"},
    {"=", "Equal"},
    {"plus", "Plus"},
    {"minus", "Minus"},
    {"-", "Minus"},
    {"period", "Period"},
    {".", "Period"},
    {"quote", "Quote"},
    {"'", "Quote"},
    {"semicolon", "Semicolon"},
    {";", "Semicolon"},
    {"slash", "Slash"},
    {"/", "Slash"},
    {"backspace", "Backspace"},
    {"capslock", "CapsLock"},
    {"enter", "Enter"},
    {"return", "Enter"},
    {"space", "Space"},
    {"tab", "Tab"},
    {"delete", "Delete"},
    {"end", "End"},
    {"home", "Home"},
    {"insert", "Insert"},
    {"pagedown", "PageDown"},
    {"pageup", "PageUp"},
    {"printscreen", "PrintScreen"},
    {"scrolllock", "ScrollLock"},
    {"up", "ArrowUp"},
    {"arrowup", "ArrowUp"},
    {"down", "ArrowDown"},
    {"arrowdown", "ArrowDown"},
    {"left", "ArrowLeft"},
    {"arrowleft", "ArrowLeft"},
    {"right", "ArrowRight"},
    {"arrowright", "ArrowRight"},
    {"numlock", "NumLock"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"numpadadd", "NumpadAdd"},
    {"numpadsubtract", "NumpadSubtract"},
    {"numpadmultiply", "NumpadMultiply"},
    {"numpaddivide", "NumpadDivide"},
}};
// Together with the next check, this stops the build when the table and kNamedKeyCodes drift
// apart, so a key has to be added to both.
static_assert(std::ranges::all_of(kNamedKeys,
                                  [](const auto& named) {
                                      return std::ranges::find(kNamedKeyCodes, named.second) !=
                                             kNamedKeyCodes.end();
                                  }),
              "a key name maps to a code that is not in kNamedKeyCodes");
// Codes that keyCode builds by rule, such as KeyA or F5, have no row in the table, so listing one
// in kNamedKeyCodes would fail here.
static_assert(
    std::ranges::all_of(kNamedKeyCodes,
                        [](std::string_view code) {
                            return std::ranges::find(
                                       kNamedKeys, code,
                                       &std::pair<std::string_view, std::string_view>::second) !=
                                   kNamedKeys.end();
                        }),
    "a key code has no name");

// Expects a single name with no surrounding spaces, in any case. The rules for letters, digits and
// function keys come first and the table last; an empty or unknown name gives nullopt.
std::optional<std::string> keyCode(std::string_view name) {
    const std::string key = ascii::toLower(name);
    if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]))) {
        return "Key" + std::string(1, char(std::toupper(static_cast<unsigned char>(key[0]))));
    }
    if (key.size() == 1 && std::isdigit(static_cast<unsigned char>(key[0]))) {
        return "Digit" + key;
    }
    // KeyA, Digit5, Numpad5: the codes themselves.
    if (key.size() == 4 && key.starts_with("key") &&
        std::isalpha(static_cast<unsigned char>(key[3]))) {
        // Strips the prefix and lets the single-character rule finish: "KeyA" becomes "keya", then
        // "a", then "KeyA". The remainder is one character, so the recursion is one level deep.
        return keyCode(key.substr(3));
    }
    if (key.size() == 6 && key.starts_with("digit") &&
        std::isdigit(static_cast<unsigned char>(key[5]))) {
        return keyCode(key.substr(5));
    }
    if (key.size() == 7 && key.starts_with("numpad") &&
        std::isdigit(static_cast<unsigned char>(key[6]))) {
        // Built directly, since passing "5" back through keyCode would give Digit5 and lose the
        // numpad.
        return "Numpad" + key.substr(6);
    }
    // The length limit leaves at most two digits, so std::stoi below cannot overflow, and the
    // digit check keeps it from throwing. "f12" gives F12, while "f05" and "f25" fall through to
    // the table and find nothing.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f') {
        const std::string number = key.substr(1);
        if (std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; }) &&
            number[0] != '0') {
            const int n = std::stoi(number);
            if (n >= 1 && n <= 24) {
                return "F" + number;
            }
        }
    }
    for (const auto& [known, code] : kNamedKeys) {
        if (key == known) {
            return std::string(code);
        }
    }
    return std::nullopt;
}

Error unrecognized(std::string_view name) {
    return Error{"Couldn't recognize \"" + std::string(name) +
                 "\" as a valid Accelerator hotkey code"};
}

} // namespace

// Splits the text at each plus sign, then requires every token but the last to be a modifier and
// the last to be a key. "Ctrl+Shift+K" gives the Control and Shift bits with KeyK. Modifiers may
// come in any order, and a key alone is accepted.
Result<KeyChord> parseAccelerator(std::string_view text, const OsProfile& profile) {
    const std::uint8_t primary = profile.osName == "macos" ? KeyChord::Super : KeyChord::Control;
    KeyChord out;
    std::vector<std::string_view> tokens;
    for (std::size_t start = 0;;) {
        const std::size_t plus = text.find('+', start);
        // A "+" right after another one (or at the end) is the plus key itself: "Ctrl++".
        if (plus == start && plus + 1 == text.size()) {
            tokens.push_back(text.substr(plus, 1));
            break;
        }
        // `start` may equal the text's length here, which substr allows and answers with an empty
        // view. "Ctrl+" thus gives "Ctrl" and an empty token, and the empty one is refused below.
        // "Ctrl++K" fails too, because its middle token is empty.
        tokens.push_back(trim(text.substr(
            start, plus == std::string_view::npos ? std::string_view::npos : plus - start)));
        if (plus == std::string_view::npos) {
            break;
        }
        start = plus + 1;
    }
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string name = ascii::toLower(tokens[i]);
        const bool last = i + 1 == tokens.size();
        bool modifier = false;
        for (const auto& [known, bit] : kModifiers) {
            if (name == known) {
                // The 0 entries are resolved to this platform's bit here. Combining with OR makes
                // a repeated modifier harmless.
                out.modifiers |= bit == 0 ? primary : bit;
                modifier = true;
            }
        }
        // A modifier in last place is not skipped but goes on to keyCode, which knows no modifier
        // names. "Ctrl+Shift" is therefore refused for lack of a key.
        if (modifier && !last) {
            continue;
        }
        // Misspelled modifiers and empty tokens also end here.
        if (!last) {
            return std::unexpected(unrecognized(tokens[i])); // a second key
        }
        // The table knows this key only as "plus", so the bare character is renamed first. The
        // original token, not the lower-cased one, goes into the error, so the message shows what
        // was typed.
        auto key = keyCode(tokens[i] == "+" ? "plus" : tokens[i]);
        if (!key) {
            return std::unexpected(unrecognized(tokens[i]));
        }
        out.key = std::move(*key);
    }
    return out;
}

} // namespace dovrel::menu
