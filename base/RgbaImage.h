// Thread: any. A read-only view of RGBA pixels: four bytes per pixel, rows from the top.
#pragma once

#include <cstdint>
#include <span>

namespace dovrel {

struct RgbaImageView {
    std::span<const std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

} // namespace dovrel
