// Thread: any. The tokens a launcher gives a program it starts, so that the window system can
// tell the window it shows was asked for by the user: an X11 start-up id ("…_TIME<n>", in
// DESKTOP_STARTUP_ID) or a Wayland activation token (XDG_ACTIVATION_TOKEN).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dovrel {

inline constexpr std::size_t kMaxActivationToken = 256;

// `token` when it can be one (printable ASCII, at most kMaxActivationToken bytes); else empty.
std::string validActivationToken(std::string_view token);

// The X server time an X11 start-up id carries ("…_TIME<n>"), if any.
std::optional<std::uint32_t> startupIdTime(std::string_view id);

} // namespace dovrel
