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

} // namespace dovrel
