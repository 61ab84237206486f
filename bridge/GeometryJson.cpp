// JSON shapes of positions and sizes.
#include "bridge/GeometryJson.h"

namespace dovrel {

nlohmann::ordered_json positionJson(PhysicalPosition position) {
    return {{"x", position.x}, {"y", position.y}};
}

nlohmann::ordered_json sizeJson(PhysicalSize size) {
    return {{"width", size.width}, {"height", size.height}};
}

} // namespace dovrel
