// The `resources` plugin: closing objects that pages hold by id.
#pragma once

#include "bridge/ServiceList.h"

namespace dovrel {

Service makeResourcesService();

} // namespace dovrel
