// Thread: any. Sizes, positions and rectangles in logical points and physical pixels, the
// conversion between them, and monitor descriptions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace dovrel {

struct LogicalSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct LogicalPosition {
    double x = 0;
    double y = 0;
    friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

// A rectangle in logical points, origin at the top-left of the desktop, y growing downwards.
struct LogicalRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const LogicalRect&, const LogicalRect&) = default;
};

// Logical points and physical pixels convert through the scale factor with one rounding rule:
// to the nearest whole pixel, halves away from zero; a size is never negative.
inline std::int32_t toPhysicalPixels(double logical, double scale) {
    return static_cast<std::int32_t>(std::lround(logical * scale));
}
inline PhysicalSize toPhysical(LogicalSize size, double scale) {
    return {std::uint32_t(std::max(0, toPhysicalPixels(size.width, scale))),
            std::uint32_t(std::max(0, toPhysicalPixels(size.height, scale)))};
}
inline PhysicalPosition toPhysical(LogicalPosition position, double scale) {
    return {toPhysicalPixels(position.x, scale), toPhysicalPixels(position.y, scale)};
}
inline LogicalSize toLogical(PhysicalSize size, double scale) {
    return {size.width / scale, size.height / scale};
}
inline LogicalPosition toLogical(PhysicalPosition position, double scale) {
    return {position.x / scale, position.y / scale};
}

struct Monitor {
    std::string name;
    LogicalRect bounds;   // the whole display
    LogicalRect workArea; // without panels, docks and menu bars
    double scaleFactor = 1;
    friend bool operator==(const Monitor&, const Monitor&) = default;
};

} // namespace dovrel
