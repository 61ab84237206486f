// Monitor shapes and lookups.
#include "commands/window/Monitors.h"

#include <algorithm>

namespace dovrel {
namespace {

// Edges in physical pixels, held in 64 bits so that a position plus a size cannot wrap.
struct PhysicalRect {
    std::int64_t left, top, right, bottom;
};

PhysicalRect physicalBounds(const Monitor& monitor) {
    const PhysicalPosition p =
        toPhysical(LogicalPosition{monitor.bounds.x, monitor.bounds.y}, monitor.scaleFactor);
    const PhysicalSize s =
        toPhysical(LogicalSize{monitor.bounds.width, monitor.bounds.height}, monitor.scaleFactor);
    return {p.x, p.y, std::int64_t{p.x} + s.width, std::int64_t{p.y} + s.height};
}

} // namespace

nlohmann::ordered_json monitorJson(const Monitor& m) {
    const double scale = m.scaleFactor;
    const auto position = [&](const LogicalRect& r) {
        return positionJson(toPhysical(LogicalPosition{r.x, r.y}, scale));
    };
    const auto size = [&](const LogicalRect& r) {
        return sizeJson(toPhysical(LogicalSize{r.width, r.height}, scale));
    };
    // A default-constructed ordered_json is JSON null, which is how an empty name reaches the
    // page.
    return {{"name", m.name.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(m.name)},
            {"size", size(m.bounds)},
            {"position", position(m.bounds)},
            {"workArea", {{"position", position(m.workArea)}, {"size", size(m.workArea)}}},
            {"scaleFactor", scale}};
}

// The left and top edges belong to a monitor, the right and bottom ones do not. With monitors
// spanning 0–1920 and 1920–3840, x = 1920 matches only the second. If areas overlap, the first in
// the list wins.
std::optional<Monitor> monitorAt(const std::vector<Monitor>& monitors, double x, double y) {
    for (const Monitor& monitor : monitors) {
        const PhysicalRect r = physicalBounds(monitor);
        if (x >= double(r.left) && x < double(r.right) && y >= double(r.top) &&
            y < double(r.bottom)) {
            return monitor;
        }
    }
    return std::nullopt;
}

std::optional<Monitor> monitorOfWindow(const std::vector<Monitor>& monitors,
                                       PhysicalPosition position, PhysicalSize size) {
    const PhysicalRect window{position.x, position.y, std::int64_t{position.x} + size.width,
                              std::int64_t{position.y} + size.height};
    std::optional<Monitor> best;
    std::int64_t bestArea = 0;
    for (const Monitor& monitor : monitors) {
        const PhysicalRect r = physicalBounds(monitor);
        const std::int64_t width = std::min(r.right, window.right) - std::max(r.left, window.left);
        const std::int64_t height = std::min(r.bottom, window.bottom) - std::max(r.top, window.top);
        // Both signs must be checked before multiplying: a window clear of a monitor on both axes,
        // say by -100 and -50, would otherwise score 5000. The strict comparison keeps the earlier
        // monitor on a tie. A window from x 1800 to 2200 across 0–1920 and 1920–3840 overlaps by
        // 120 and 280, so at equal heights the second is chosen.
        if (width > 0 && height > 0 && width * height > bestArea) {
            bestArea = width * height;
            best = monitor;
        }
    }
    return best;
}

} // namespace dovrel
