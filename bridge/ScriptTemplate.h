// Thread: any. Filling the template slots of page scripts.
//
// Scripts handed over once per page: a value slot `__TEMPLATE_<name>__` becomes
// `JSON.parse('<json>')`, the JSON text with every backslash and single quote escaped; a raw slot
// `__RAW_<name>__` becomes the given script text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dovrel {

struct TemplateSlot {
    struct Raw {
        std::string_view text;
    };
    std::string name;
    std::variant<nlohmann::json, Raw> value;

    static TemplateSlot json(std::string name, nlohmann::json value) {
        return {std::move(name), std::move(value)};
    }
    static TemplateSlot raw(std::string name, std::string_view text) {
        return {std::move(name), Raw{text}};
    }
};

// Appends the script expression that yields the JSON text `jsonText`: JSON.parse('…'), the
// text with every backslash and single quote escaped.
void appendJsonParse(std::string& out, std::string_view jsonText);
// The script expression that yields `value`: JSON.parse('…').
std::string scriptValueExpression(const nlohmann::json& value);

// Scripts made per call, event or message: the template's slots `__SLOT_<name>__` are found
// once, so filling it costs a few appends. Values go in as they are (script text).
class PreparedTemplate {
public:
    // `names` in the order `fill` takes the values; trailing white space of `text` is dropped.
    PreparedTemplate(std::string_view text, std::initializer_list<std::string_view> names);

    std::string fill(std::initializer_list<std::string_view> values) const;
    // The literal text before slot occurrence `i` (or after the last, for i = slot count).
    std::string_view piece(std::size_t i) const { return pieces_.at(i); }

private:
    std::vector<std::string_view> pieces_; // one more than slots_
    std::vector<std::size_t> slots_;       // per occurrence: the index of its value
};

// Replaces every occurrence of `pattern` in `text`.
void replaceEvery(std::string& text, std::string_view pattern, std::string_view replacement);

// Replaces every occurrence of each slot, slot by slot in the given order.
std::string renderTemplate(std::string_view script, const std::vector<TemplateSlot>& slots);

} // namespace dovrel
