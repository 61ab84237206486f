// Thread: any. The default window icon, decoded from icons/32x32.png at build time.
#pragma once

#include "base/RgbaImage.h"

namespace dovrel::embedded {

extern const RgbaImageView kDefaultWindowIcon;

} // namespace dovrel::embedded
