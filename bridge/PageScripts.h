// Thread: any. The page scripts, embedded into the binary from the scripts/ folders at build time
// (see the top-level CMakeLists.txt): `embedded::k<Name>Script` holds `<name>.js`.
#pragma once

#include "embedded/Scripts.h"
