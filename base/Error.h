// Thread: any. The failure value passed up through the core: a human-readable description.
#pragma once

#include <expected>
#include <string>

namespace dovrel {

struct Error {
    std::string description;

    friend bool operator==(const Error&, const Error&) = default;
};

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string description) {
    return std::unexpected(Error{std::move(description)});
}

// `result`, with its error (if it holds one) reworded by `reword`.
template <typename T, typename Reword>
Result<T> reworded(Result<T> result, Reword&& reword) {
    if (!result) {
        return std::unexpected(reword(result.error()));
    }
    return result;
}

} // namespace dovrel

// Passing a failure up. In a function that returns a Result, a step that may fail is written
//
//     DOVREL_TRY_ASSIGN(auto rid, argument<ResourceId>(call, "rid"));
//     DOVREL_TRY(reworded(node->insert(position, items), menuError));
//
// and the function returns the step's error unchanged, or as `reworded` words it. The
// expression may hold commas (template arguments); it is evaluated once.
#define DOVREL_TRY(...)                                                                            \
    do {                                                                                           \
        if (auto dovrelTried = (__VA_ARGS__); !dovrelTried) {                                      \
            return std::unexpected(std::move(dovrelTried).error());                                \
        }                                                                                          \
    } while (false)

#define DOVREL_TRY_ASSIGN(lhs, ...)                                                                \
    DOVREL_TRY_ASSIGN_WITH(DOVREL_TRY_JOIN(dovrelTried, __LINE__), lhs, __VA_ARGS__)

#define DOVREL_TRY_ASSIGN_WITH(held, lhs, ...)                                                     \
    auto held = (__VA_ARGS__);                                                                     \
    if (!held) {                                                                                   \
        return std::unexpected(std::move(held).error());                                           \
    }                                                                                              \
    lhs = std::move(*held)

#define DOVREL_TRY_JOIN(a, b) DOVREL_TRY_JOIN_NOW(a, b)
#define DOVREL_TRY_JOIN_NOW(a, b) a##b
