// Thread: any. Monitors as pages see them: JSON shapes in physical pixels, and which monitor holds
// a point or most of a window (GTK 3's own lookups answer the nearest monitor even for a point or
// window on none, so the window plugin decides itself).
#pragma once

#include "bridge/GeometryJson.h"
#include "platform/Geometry.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace dovrel {

// {name, size, position, workArea: {position, size}, scaleFactor}; a monitor without a name
// has null.
nlohmann::ordered_json monitorJson(const Monitor& monitor);

// The monitor whose area holds the physical point (x, y).
std::optional<Monitor> monitorAt(const std::vector<Monitor>& monitors, double x, double y);
// The monitor that holds the largest part of a window's frame, or none when it lies on none.
std::optional<Monitor> monitorOfWindow(const std::vector<Monitor>& monitors,
                                       PhysicalPosition position, PhysicalSize size);

} // namespace dovrel
