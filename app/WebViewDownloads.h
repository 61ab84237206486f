// Thread: any. Where a download is saved: the server's suggested name made safe, numbered until
// a free one is reserved in the download folder. Pure functions.
#pragma once

#include "platform/WebViewPolicy.h"

#include <optional>
#include <string>
#include <string_view>

namespace dovrel {

// Reported when a download is refused (at most once a second).
inline constexpr std::string_view kRefusedDownloadLine =
    "dovrel: refused a download that neither the product's page nor the user's click started";

// A suggested download name reduced to a safe base name: no directory part (a server could
// suggest "../../.bashrc" or "/etc/x"), no control characters, no leading dots (which would hide
// the file), not "." or "..", at most 200 bytes of UTF-8 keeping the extension. A name with
// nothing safe left becomes "download".
std::string safeDownloadName(std::string_view suggested);
// `name` with " (n)" inserted before its first dot ("report.tar.gz" -> "report (1).tar.gz"), or
// at its end when it has none.
std::string numberedName(std::string_view name, unsigned n);

// The first of `name`, `name (1)`, `name (2)`… (numbered before the first dot) in `folder` that
// `reserve` creates, after reducing the server's name to a safe one; nothing after
// kMaxDownloadNumber tries.
inline constexpr unsigned kMaxDownloadNumber = 9999;
std::optional<std::string> chooseDownloadPath(std::string_view folder, std::string_view suggested,
                                              const WebViewPolicy::Reserve& reserve);

} // namespace dovrel
