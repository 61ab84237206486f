// Filling the template slots of page scripts.
//
// A value slot `__TEMPLATE_<name>__` becomes `JSON.parse('<json>')`, the JSON text with every
// backslash and single quote escaped; a raw slot `__RAW_<name>__` becomes the given script text.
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

// The script expression that yields `value`: JSON.parse('…').
std::string scriptValueExpression(const nlohmann::json& value);

// Replaces every occurrence of `pattern` in `text`.
void replaceEvery(std::string& text, std::string_view pattern, std::string_view replacement);

// Replaces every occurrence of each slot, slot by slot in the given order.
std::string renderTemplate(std::string_view script, const std::vector<TemplateSlot>& slots);

} // namespace dovrel
