// Thread: any. The per-launch invoke key: 16 random bytes in Z85, 20 characters.
#pragma once

#include "base/Entropy.h"

#include <string>

namespace dovrel {

Result<std::string> makeInvokeKey(const EntropySource& entropy = systemEntropy);

} // namespace dovrel
