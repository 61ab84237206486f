// Names of unexpected values in decoder messages.
#include "base/JsonDecode.h"

#include "base/JsonWriter.h"

namespace dovrel::json {

// Words JSON values and lists of allowed names for decoder errors: scalars are shown with their
// content, while containers get only a kind name, which keeps messages short.
std::string describe(const Value& value) {
    switch (value.type()) {
    case Value::value_t::null:
        return "null";
    case Value::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
    case Value::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case Value::value_t::string:
        return "string " + json::write(value);
    case Value::value_t::array:
    case Value::value_t::binary:
        return "sequence";
    case Value::value_t::object:
        return "map";
    case Value::value_t::discarded:
        break;
    }
    return "value";
}

// Names keep the caller's order: "1" and "2" give "one of `1`, `2`". An empty list leaves just the
// opening words.
std::string oneOf(const std::vector<std::string>& names) {
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += (i == 0 ? "`" : ", `") + names[i] + "`";
    }
    return out;
}

} // namespace dovrel::json
