// Thread: any. Where a new window goes: its content size within limits, and the centring rule.
#pragma once

#include "platform/Geometry.h"

#include <optional>

namespace dovrel {

// `size` clamped to the minimum and the maximum, each side on its own.
LogicalSize clampContentSize(LogicalSize size, std::optional<LogicalSize> min,
                             std::optional<LogicalSize> max);

// The top-left corner of the content area, in logical points, that centres a content area of
// `contentSize` in the monitor's work area. The arithmetic runs in the monitor's physical pixels
// with truncating signed division, so a window larger than the work area gets a negative offset.
LogicalPosition centredContentPosition(LogicalSize contentSize, const Monitor& monitor);

} // namespace dovrel
