// The page-input JSON reader: nlohmann's event parser feeding a document builder of ours, so that
// depth and duplicate members are judged while parsing and no failure leaves as an exception.
#include "base/JsonReader.h"

#include "base/JsonDecode.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace dovrel::json {
namespace {

using Json = nlohmann::json;

// "line L, column C" of the character before byte `offset`, counted as the parser counts.
std::string lineAndColumn(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t lines = std::size_t(std::ranges::count(before, '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column =
        lineStart == std::string_view::npos ? offset : offset - lineStart - 1;
    return "line " + std::to_string(lines + 1) + ", column " + std::to_string(column);
}

// Where the bracket that opened nesting level `level` ends. Only called after the builder refused
// that level, so the text before it is a valid prefix and brackets inside strings are skipped.
std::size_t offsetAfterLevel(std::string_view text, std::size_t level) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth == level) {
                return i + 1;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

// Builds the document from the parser's events, like the library's own builder, and also stops
// at the first level too deep or repeated outer member.
class Builder {
public:
    Builder(std::string_view text, ReadOptions options) : options_(options), text_(text) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return add(value); }
    bool string(Json::string_t& value) { return add(std::move(value)); }
    bool binary(Json::binary_t& value) { return add(std::move(value)); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& name) {
        auto& members = open_.back()->get_ref<Json::object_t&>();
        // One lookup per member; a key that is already there is not moved from.
        auto [slot, added] = members.try_emplace(std::move(name));
        if (!added) {
            if (open_.size() == 1 && options_.rejectDuplicateMembers) {
                failure_ = duplicateField(name);
                return false;
            }
            if (open_.size() > 1 && duplicates_.size() < kMaxDuplicatesListed) {
                duplicates_.push_back({pointerOfOpenObject(), name});
            }
        }
        member_ = &slot->second; // a repeated member's later value replaces the earlier one
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        std::string message = error.what();
        if (auto tag = message.find("] "); tag != std::string::npos) {
            message.erase(0, tag + 2); // the library's "[json.exception...]" tag
        }
        if (error.id != 101) { // not a syntax error: say where, as syntax errors do
            message = "parse error at " + lineAndColumn(text_, position) + ": " + message;
        }
        failure_ = Error{std::move(message)};
        return false;
    }

    std::vector<DuplicateMember> takeDuplicates() { return std::move(duplicates_); }

    Result<Json> finish(bool parsed) {
        if (tooDeep_) {
            return fail("parse error at " +
                        lineAndColumn(text_, offsetAfterLevel(text_, kMaxJsonDepth + 1)) +
                        ": recursion limit exceeded");
        }
        if (failure_) {
            return std::unexpected(std::move(*failure_));
        }
        if (!parsed) {
            return fail("parse error: the JSON reader stopped without a reason");
        }
        return std::move(root_);
    }

private:
    template <typename T>
    bool add(T&& value) {
        place(Json(std::forward<T>(value)));
        return true;
    }

    Json* place(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json* parent = open_.back();
        if (parent->is_array()) {
            auto& items = parent->get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    bool open(Json container) {
        if (open_.size() >= kMaxJsonDepth) {
            tooDeep_ = true;
            return false;
        }
        open_.push_back(place(std::move(container)));
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    // The JSON pointer of the innermost open object, found by looking each open container up in
    // its parent: only done for a repeated member, which pages do not send.
    std::string pointerOfOpenObject() const {
        std::string pointer;
        for (std::size_t level = 1; level < open_.size(); ++level) {
            const Json* parent = open_[level - 1];
            const Json* child = open_[level];
            std::string token;
            if (parent->is_array()) {
                const auto& items = parent->get_ref<const Json::array_t&>();
                token = std::to_string(std::size_t(child - items.data()));
            } else {
                for (const auto& [name, value] : parent->items()) {
                    if (&value == child) {
                        token = name;
                        break;
                    }
                }
            }
            pointer += "/";
            for (const char c : token) {
                pointer += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
            }
        }
        return pointer;
    }

    ReadOptions options_;
    std::string_view text_;
    Json root_;
    std::vector<Json*> open_; // the containers being filled, outermost first
    Json* member_ = nullptr;  // the object member whose value comes next
    bool tooDeep_ = false;
    std::optional<Error> failure_;
    std::vector<DuplicateMember> duplicates_;
};

} // namespace

Result<Document> readDocument(std::string_view text, ReadOptions options) {
    Builder builder(text, options);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text, &builder);
    } catch (const std::exception& error) {
        // The parser reports its own failures through the builder; this is memory running out.
        return fail(std::string("JSON reader failed: ") + error.what());
    }
    DOVREL_TRY_ASSIGN(auto value, builder.finish(parsed));
    return Document{std::move(value), builder.takeDuplicates()};
}

Result<nlohmann::json> read(std::string_view text, ReadOptions options) {
    DOVREL_TRY_ASSIGN(auto document, readDocument(text, options));
    return std::move(document.value);
}

} // namespace dovrel::json
