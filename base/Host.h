// Thread: any. Host parsing and serialisation: domains (with IDNA), IPv4 in all its number forms,
// IPv6 and opaque hosts.
#pragma once

#include "base/Error.h"

#include <string>
#include <string_view>

namespace dovrel {

// Parses `input` (code points) into the serialised host: a lower-case ASCII domain, a dotted
// IPv4 address, a bracketed compressed IPv6 address, or a percent-encoded opaque host.
Result<std::string> parseHost(std::u32string_view input, bool isOpaque);

// The URL Standard's domain to ASCII, without strict mode: UTS 46 processing (non-transitional,
// bidi and joiner checks, no hyphen or DNS-length checks).
Result<std::string> domainToAscii(std::u32string_view domain);

} // namespace dovrel
