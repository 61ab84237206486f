// The memory of processes as the kernel counts it, and a process's descendants: for tests and
// benches that measure what the program and the engine's processes hold.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dovrel::e2e {

// Under AddressSanitizer freed memory is held in quarantine and the allocator is its own, so what
// a process keeps says nothing of what it leaks: memory bounds are checked in the plain build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kRetainedMemoryIsMeasurable = false;
#else
inline constexpr bool kRetainedMemoryIsMeasurable = true;
#endif

struct MemoryFigures {
    long rssKiB = 0; // resident
    long pssKiB = 0; // proportional: shared pages divided among their sharers
};

// From /proc/<pid>/smaps_rollup; nothing when the process is gone or cannot be read.
std::optional<MemoryFigures> memoryOf(int pid);

// The command name of the engine's web content processes, as the kernel keeps it (15 characters).
inline constexpr const char* kWebProcessCommand = "WebKitWebProces";

// The processes descended from `root` (not `root` itself) whose command name is `name`, or all
// of them when `name` is empty.
std::vector<int> descendantsOf(int root, const std::string& name = "");
// The children of `parent` that have ended and that it has not reaped.
std::vector<int> zombieChildrenOf(int parent);

// The sum over `root` and all its descendants.
MemoryFigures treeMemoryOf(int root);

} // namespace dovrel::e2e
