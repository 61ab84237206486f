// Template-slot replacement for page scripts.
#include "bridge/ScriptTemplate.h"

namespace dovrel {

void replaceEvery(std::string& text, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty()) {
        return;
    }
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(pattern, from)) != std::string::npos;
         from = at + pattern.size()) {
        out.append(text, from, at - from);
        out.append(replacement);
    }
    if (from == 0) {
        return; // no occurrence
    }
    out.append(text, from);
    text = std::move(out);
}

std::string scriptValueExpression(const nlohmann::json& value) {
    // dump() never fails on values built in code; strict UTF-8 errors are replaced, not thrown.
    std::string jsonText = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out = "JSON.parse('";
    out.reserve(jsonText.size() + 16);
    for (char c : jsonText) {
        if (c == '\\' || c == '\'') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out += "')";
    return out;
}

std::string renderTemplate(std::string_view script, const std::vector<TemplateSlot>& slots) {
    std::string text(script);
    for (const TemplateSlot& slot : slots) {
        if (const auto* raw = std::get_if<TemplateSlot::Raw>(&slot.value)) {
            replaceEvery(text, "__RAW_" + slot.name + "__", raw->text);
        } else {
            replaceEvery(text, "__TEMPLATE_" + slot.name + "__",
                         scriptValueExpression(std::get<nlohmann::json>(slot.value)));
        }
    }
    return text;
}

} // namespace dovrel
