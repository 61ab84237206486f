// The memory of processes as the kernel counts it, and a process's descendants: for tests and
// benches that measure what the program and the engine's processes hold.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dovrel::e2e {

struct MemoryFigures {
    long rssKiB = 0; // resident
    long pssKiB = 0; // proportional: shared pages divided among their sharers
};

// From /proc/<pid>/smaps_rollup; nothing when the process is gone or cannot be read.
std::optional<MemoryFigures> memoryOf(int pid);

// The processes descended from `root` (not `root` itself) whose command name is `name`, or all
// of them when `name` is empty.
std::vector<int> descendantsOf(int root, const std::string& name = "");

// The sum over `root` and all its descendants.
MemoryFigures treeMemoryOf(int root);

} // namespace dovrel::e2e
