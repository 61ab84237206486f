// A folder's write check: a temporary file written, synced and removed.
#include "platform/FolderCheck.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace dovrel {
namespace {

// Enough to need a block of its own on any file system; synced, since a file system with
// delayed allocation reports a full disk only then.
constexpr std::size_t kProbeBytes = 4096;

Result<void> writeAndSync(int fd) {
    const std::array<char, kProbeBytes> bytes{};
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return fail(std::strerror(n < 0 ? errno : ENOSPC));
        }
        written += std::size_t(n);
    }
    if (::fdatasync(fd) != 0) {
        return fail(std::strerror(errno));
    }
    return {};
}

} // namespace

Result<void> checkFolderWritable(const std::string& folder) {
    std::error_code error;
    std::filesystem::path existing = folder;
    while (!existing.empty() && !std::filesystem::is_directory(existing, error)) {
        if (existing == existing.parent_path()) {
            break;
        }
        existing = existing.parent_path();
    }
    // An unnamed file where the file system has them; a named one, removed at once, elsewhere.
    int fd = ::open(existing.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    std::string named;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        named = (existing / ".dovrel-write-check.XXXXXX").string();
        fd = ::mkostemp(named.data(), O_CLOEXEC);
    }
    if (fd < 0) {
        return fail(std::strerror(errno));
    }
    if (!named.empty()) {
        ::unlink(named.c_str());
    }
    const Result<void> result = writeAndSync(fd);
    ::close(fd);
    return result;
}

} // namespace dovrel
