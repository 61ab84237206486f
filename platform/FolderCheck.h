// Thread: any. Whether a folder can be written, for the user's data and downloads: a folder on a
// full file system, one without free inodes, or a read-only one lets the program start and work,
// but whatever it writes there is lost, with no sign but the engine's own database errors.
#pragma once

#include "base/Error.h"

#include <string>

namespace dovrel {

// Writes and syncs a small file in `folder` (or, when the folder does not exist yet, in the
// nearest folder above it that does, where it would be made), then removes it: nothing, or why
// it cannot be written ("No space left on device", "Read-only file system", ...).
Result<void> checkFolderWritable(const std::string& folder);

} // namespace dovrel
