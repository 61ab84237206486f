// Thread: UI. Who may save files into the user's download folder: the product's own document, or
// the user. The engine names no frame with a download, so each download is matched by its URL to
// the navigation or response that led to it.
//
// - A response the engine cannot show is downloaded when it is the main frame's own document and
//   the product's page started it, or when the user's click started the navigation to it.
// - A download the engine starts by itself (an `<a download>` link) is kept when the navigation
//   to its URL came from the product's document (any frame of it) or from the user's click.
// - One the engine starts with no navigation at all comes from its context menu: it is kept when
//   the user opened that menu since the last such download.
// Everything else is refused.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>

namespace dovrel {

class DownloadJudge {
public:
    // Navigations and allowed responses remembered, the newest. A page that pushes a record out
    // with navigations of its own only loses its own download: an unmatched one is refused.
    static constexpr std::size_t kRemembered = 64;

    void navigation(std::string_view url, bool userGesture, bool fromProduct);
    bool responseMayDownload(std::string_view url, bool mainFrameMainResource, bool fromProduct);
    void contextMenuShown() { contextMenuOpened_ = true; }
    bool downloadMayStart(std::string_view url);

private:
    // URLs are kept as hashes: a page's data: URL may be megabytes long.
    struct Seen {
        std::size_t url;
        bool userGesture;
        bool fromProduct;
    };
    const Seen* latest(std::size_t url) const;

    std::deque<Seen> navigations_;             // newest last
    std::deque<std::size_t> allowedResponses_; // responses sent to the download folder
    bool contextMenuOpened_ = false;
};

} // namespace dovrel
