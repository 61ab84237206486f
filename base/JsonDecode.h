// Thread: any. Decoding JSON values into typed arguments, with the decoder's error texts:
// "invalid type: {}, expected {}", "invalid value: {}, expected {}", "invalid length {}, expected
// {}", "missing field `{}`", "unknown field `{}`, expected {}", "duplicate field `{}`",
// "unknown variant `{}`, expected {}".
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::json {

using Value = nlohmann::json;

// How an unexpected value is named in messages: null, boolean `true`, integer `5`,
// floating point `1.5`, string "x", sequence, map.
std::string describe(const Value& value);

inline Error invalidType(const Value& value, std::string_view expected) {
    return Error{"invalid type: " + describe(value) + ", expected " + std::string(expected)};
}
inline Error invalidValue(const Value& value, std::string_view expected) {
    return Error{"invalid value: " + describe(value) + ", expected " + std::string(expected)};
}
inline Error invalidLength(std::size_t length, std::string_view expected) {
    return Error{"invalid length " + std::to_string(length) + ", expected " +
                 std::string(expected)};
}
inline Error missingField(std::string_view field) {
    return Error{"missing field `" + std::string(field) + "`"};
}
inline Error duplicateField(std::string_view field) {
    return Error{"duplicate field `" + std::string(field) + "`"};
}
// "one of `a`, `b`" for a closed set of names.
std::string oneOf(const std::vector<std::string>& names);
inline Error unknownVariant(std::string_view variant, const std::vector<std::string>& names) {
    return Error{"unknown variant `" + std::string(variant) + "`, expected " + oneOf(names)};
}

// Decoder<T>::decode(value) for every argument type.
template <typename T>
struct Decoder;

template <>
struct Decoder<Value> {
    static Result<Value> decode(const Value& v) { return v; }
};

template <>
struct Decoder<std::string> {
    static Result<std::string> decode(const Value& v) {
        if (!v.is_string()) {
            return std::unexpected(invalidType(v, "a string"));
        }
        return v.get<std::string>();
    }
};

template <>
struct Decoder<bool> {
    static Result<bool> decode(const Value& v) {
        if (!v.is_boolean()) {
            return std::unexpected(invalidType(v, "a boolean"));
        }
        return v.get<bool>();
    }
};

template <typename T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)struct Decoder<T> {
    static constexpr std::string_view name() {
        if constexpr (std::is_same_v<T, std::uint8_t>) {
            return "u8";
        } else if constexpr (std::is_same_v<T, std::uint16_t>) {
            return "u16";
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            return "u32";
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
            return "u64";
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            return "i32";
        } else {
            return "i64";
        }
    }
    static Result<T> decode(const Value& v) {
        if (v.is_number_unsigned()) {
            const auto n = v.get<std::uint64_t>();
            if (n > std::uint64_t(std::numeric_limits<T>::max())) {
                return std::unexpected(invalidValue(v, name()));
            }
            return T(n);
        }
        if (v.is_number_integer()) {
            const auto n = v.get<std::int64_t>();
            if (n < std::int64_t(std::numeric_limits<T>::min()) ||
                (n > 0 && std::uint64_t(n) > std::uint64_t(std::numeric_limits<T>::max()))) {
                return std::unexpected(invalidValue(v, name()));
            }
            return T(n);
        }
        return std::unexpected(invalidType(v, name()));
    }
};

template <>
struct Decoder<double> {
    static Result<double> decode(const Value& v) {
        if (!v.is_number()) {
            return std::unexpected(invalidType(v, "f64"));
        }
        return v.get<double>();
    }
};

template <typename T>
struct Decoder<std::vector<T>> {
    static Result<std::vector<T>> decode(const Value& v) {
        if (!v.is_array()) {
            return std::unexpected(invalidType(v, "a sequence"));
        }
        std::vector<T> out;
        out.reserve(v.size());
        for (const Value& item : v) {
            DOVREL_TRY_ASSIGN(T decoded, Decoder<T>::decode(item));
            out.push_back(std::move(decoded));
        }
        return out;
    }
};

// Reading the members of a map. A member that is absent, and one that is null, mean the same
// to an optional member; to a member with a default, null is a value of the wrong type, as it is
// to a required member unless `NullMember::IsAbsent` says otherwise.

// The member `key` of `object`, or nullptr when there is none (or `object` is not a map).
inline const Value* member(const Value& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// `value` (nullptr: absent) decoded as T; absent or null is nothing.
template <typename T>
Result<std::optional<T>> decodeOptional(const Value* value) {
    if (value == nullptr || value->is_null()) {
        return std::optional<T>();
    }
    DOVREL_TRY_ASSIGN(T decoded, Decoder<T>::decode(*value));
    return std::optional<T>(std::move(decoded));
}

// `value` (nullptr: absent) decoded as T, or `fallback` when absent.
template <typename T>
Result<T> decodeOr(const Value* value, T fallback) {
    if (value == nullptr) {
        return fallback;
    }
    return Decoder<T>::decode(*value);
}

template <typename T>
Result<std::optional<T>> optionalMember(const Value& object, std::string_view key) {
    return decodeOptional<T>(member(object, key));
}

template <typename T>
Result<T> memberOr(const Value& object, std::string_view key, T fallback) {
    return decodeOr<T>(member(object, key), std::move(fallback));
}

enum class NullMember { IsAValue, IsAbsent };

// "missing field `key`" when absent.
template <typename T>
Result<T> requiredMember(const Value& object, std::string_view key,
                         NullMember null = NullMember::IsAValue) {
    const Value* value = member(object, key);
    if (value == nullptr || (null == NullMember::IsAbsent && value->is_null())) {
        return std::unexpected(missingField(key));
    }
    return Decoder<T>::decode(*value);
}

// An enumeration written as one of a closed set of numbers.
template <typename E>
Result<E> decodeNumberedEnum(const Value& v,
                             const std::vector<std::pair<std::int64_t, E>>& values) {
    std::vector<std::string> names;
    for (const auto& [number, value] : values) {
        names.push_back(std::to_string(number));
    }
    if (!v.is_number_integer()) {
        return std::unexpected(invalidType(v, oneOf(names)));
    }
    const auto n = v.get<std::int64_t>();
    for (const auto& [number, value] : values) {
        if (number == n) {
            return value;
        }
    }
    return std::unexpected(invalidValue(v, oneOf(names)));
}

} // namespace dovrel::json
