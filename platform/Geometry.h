// Sizes, positions and rectangles in logical points and physical pixels, and monitor descriptions.
#pragma once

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

struct Monitor {
    std::string name;
    LogicalRect bounds;   // the whole display
    LogicalRect workArea; // without panels, docks and menu bars
    double scaleFactor = 1;
    friend bool operator==(const Monitor&, const Monitor&) = default;
};

} // namespace dovrel
