// Thread: any. Positions and sizes as pages see them in answers and event payloads.
#pragma once

#include "platform/Geometry.h"

#include <nlohmann/json.hpp>

namespace dovrel {

// {x, y}
nlohmann::ordered_json positionJson(PhysicalPosition position);
// {width, height}
nlohmann::ordered_json sizeJson(PhysicalSize size);

} // namespace dovrel
