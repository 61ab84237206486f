// Template-slot replacement for page scripts.
#include "bridge/ScriptTemplate.h"

#include "base/JsonWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace dovrel {

// Fills slots in page scripts in two ways. renderTemplate copies the script and searches it anew
// for each slot through replaceEvery, while PreparedTemplate finds its slots once in the
// constructor, so that fill only joins pieces and values. replaceEvery builds its result in a
// second string and leaves `text` alone when the pattern is empty or absent. It goes on after each
// match in the old text, so a replacement that contains the pattern is not expanded again.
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

void appendJsonParse(std::string& out, std::string_view jsonText) {
    out.reserve(out.size() + jsonText.size() + jsonText.size() / 16 + 16);
    out += "JSON.parse('";
    for (char c : jsonText) {
        // The text is read twice, as a script string and then as JSON. An escaped backslash
        // survives the first reading, so JSON.parse still sees the JSON escape `\n` and not a bare
        // line break.
        if (c == '\\' || c == '\'') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out += "')";
}

std::string scriptValueExpression(const nlohmann::json& value) {
    std::string out;
    appendJsonParse(out, json::write(value));
    return out;
}

// The pieces are views into `text`, which must outlive this object; `names` is needed only here.
// With names id and value, `f(__SLOT_id__, __SLOT_value__)` gives the pieces `f(`, `, ` and `)`
// and the slots 0 and 1.
PreparedTemplate::PreparedTemplate(std::string_view text,
                                   std::initializer_list<std::string_view> names) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    constexpr std::string_view kOpen = "__SLOT_";
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(kOpen, from);
        if (at == std::string_view::npos) {
            break;
        }
        const std::size_t close = text.find("__", at + kOpen.size());
        // Without a closing `__` the length is huge and substr cuts it to the rest of the text;
        // the test below aborts before `close` is used as a position.
        const std::string_view name = text.substr(at + kOpen.size(), close - at - kOpen.size());
        const auto* found = std::ranges::find(names, name);
        if (close == std::string_view::npos || found == names.end()) {
            std::abort(); // a template and its code disagree: a fault of the build, not of input
        }
        pieces_.push_back(text.substr(from, at - from));
        slots_.push_back(std::size_t(found - names.begin()));
        from = close + 2;
    }
    pieces_.push_back(text.substr(from));
}

std::string PreparedTemplate::fill(std::initializer_list<std::string_view> values) const {
    std::size_t size = 0;
    for (std::string_view piece : pieces_) {
        size += piece.size();
    }
    for (std::size_t slot : slots_) {
        // The index is not range checked: a call must pass one value per constructor name, in that
        // order.
        size += values.begin()[slot].size();
    }
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        out += pieces_[i];
        out += values.begin()[slots_[i]];
    }
    out += pieces_.back();
    return out;
}

std::string renderTemplate(std::string_view script, const std::vector<TemplateSlot>& slots) {
    std::string text(script);
    // Each pass also searches the text inserted by earlier ones, so the order of `slots` can
    // change the result. A slot the script does not contain changes nothing.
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
