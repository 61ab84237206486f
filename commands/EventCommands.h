// The `event` plugin: pages subscribe to, unsubscribe from and emit events.
#pragma once

#include "bridge/ServiceList.h"

namespace dovrel {

Service makeEventService();

} // namespace dovrel
