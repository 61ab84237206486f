// Making the invoke key from one request to the entropy source.
#include "app/InvokeKey.h"

#include "base/Z85.h"

#include <array>

namespace dovrel {

Result<std::string> makeInvokeKey(const EntropySource& entropy) {
    std::array<std::uint8_t, 16> bytes{};
    DOVREL_TRY(entropy(bytes));
    return z85Encode(bytes);
}

} // namespace dovrel
