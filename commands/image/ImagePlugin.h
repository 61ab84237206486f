// Thread: UI. The `image` plugin, and the image objects pages hold by resource id.
#pragma once

#include "base/Error.h"
#include "bridge/Plugin.h"
#include "bridge/ResourceStore.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace dovrel {

// `image|new` with the pixels as the payload's bytes: the header holds {"width": W, "height": H}.
inline constexpr std::string_view kImageSizeHeader = "Shell-Image-Size";

// Thread: any (immutable). RGBA pixels: four bytes per pixel, rows from the top.
class ImageResource final : public Resource {
public:
    // Fails unless `rgba` holds exactly width x height x 4 bytes.
    static Result<std::shared_ptr<ImageResource>> make(std::vector<std::uint8_t> rgba,
                                                       std::uint32_t width, std::uint32_t height);
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::size_t footprint() const override { return sizeof *this + rgba_.capacity(); }

private:
    ImageResource(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

    std::vector<std::uint8_t> rgba_;
    std::uint32_t width_;
    std::uint32_t height_;
};

Plugin makeImagePlugin(const PluginDependencies& dependencies);

} // namespace dovrel
