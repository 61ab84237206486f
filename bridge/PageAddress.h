// Thread: any. The page a request came from: one document of one web-view instance. What the shell
// sends in answer to a page (answers, events, channel messages, parked data) is addressed to it and
// reaches nothing else: not another document that has since committed in the same web view, and
// not a web view created again under the same label.
#pragma once

#include <cstdint>
#include <string>

namespace dovrel {

struct PageAddress {
    std::string webview;        // label
    std::uint64_t instance = 0; // which web view carried the label (numbered by the application)
    std::uint64_t document = 0; // which of its main-frame documents (numbered by the engine view)

    friend bool operator==(const PageAddress&, const PageAddress&) = default;
};

} // namespace dovrel
