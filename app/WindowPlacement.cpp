// The centring rule, in physical pixels of the chosen display.
#include "app/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dovrel {

// Limits a window's content size and finds the position that centres it, keeping no state between
// the two. The clamp applies the minimum before the maximum, so where they conflict the maximum
// wins. The centring works in whole physical pixels, halves the leftover space and divides back to
// logical points.
LogicalSize clampContentSize(LogicalSize size, std::optional<LogicalSize> min,
                             std::optional<LogicalSize> max) {
    if (min) {
        size.width = std::max(size.width, min->width);
        size.height = std::max(size.height, min->height);
    }
    if (max) {
        size.width = std::min(size.width, max->width);
        size.height = std::min(size.height, max->height);
    }
    return size;
}

LogicalPosition centredContentPosition(LogicalSize contentSize, const Monitor& monitor) {
    const double s = monitor.scaleFactor;
    // A display without a work area is centred on its whole bounds.
    const LogicalRect& area = monitor.workArea.width > 0 && monitor.workArea.height > 0
                                  ? monitor.workArea
                                  : monitor.bounds;
    auto px = [s](double points) {
        return static_cast<std::int32_t>(std::lround(points * s));
    };
    const std::int32_t w =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(std::lround(contentSize.width * s)));
    const std::int32_t h =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(std::lround(contentSize.height * s)));
    // With scale 2, an area 1000 points wide at x 100 and content 800 wide, this is (2000 - 1600)
    // / 2 + 200 = 400 pixels, returned as 200 points.
    const std::int32_t x = (px(area.width) - w) / 2 + px(area.x);
    const std::int32_t y = (px(area.height) - h) / 2 + px(area.y);
    return {x / s, y / s};
}

} // namespace dovrel
