// Thread: UI. Who may save files into the user's download folder: the product's own document, or
// the user. The engine names no frame with a download, so each download is matched by its URL to
// the navigation or response that led to it.
//
// - A response the engine cannot show is downloaded when it is the main frame's own document and
//   the product's page started it, or when the user's click started the navigation to it.
// - A download the engine starts by itself (an `<a download>` link) is kept when the user's click
//   led to it, or when the navigation to its URL came from the product's document (any frame of
//   it: the engine names none) and the file is the product's own: its URL's origin is the
//   product's (for `blob:`, the origin inside it; a `data:` URL has none). A frame of another
//   site inside the product's page cannot save its own files without a click.
// - One the engine starts with no navigation at all comes from its context menu: it is kept when
//   the user opened that menu since the last such download, and the menu is still open or was
//   closed a moment ago (the engine closes it before the chosen item's download starts).
// Everything else is refused.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>

namespace dovrel {

class DownloadJudge {
public:
    using Clock = std::chrono::steady_clock;

    // Navigations and allowed responses remembered, the newest. A page that pushes a record out
    // with navigations of its own only loses its own download: an unmatched one is refused.
    static constexpr std::size_t kRemembered = 64;
    // How long after the context menu closed its download may start.
    static constexpr std::chrono::seconds kContextMenuGrace{2};

    void navigation(std::string_view url, bool userGesture, bool fromProduct);
    bool responseMayDownload(std::string_view url, bool mainFrameMainResource, bool fromProduct);
    void contextMenuShown();
    void contextMenuDismissed(Clock::time_point now);
    // `productsOwn`: the download's URL has the product's origin.
    bool downloadMayStart(std::string_view url, bool productsOwn, Clock::time_point now);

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
    // The context menu's permission for one download: none, open, or closed at a time.
    enum class Menu { None, Open, Closed };
    Menu menu_ = Menu::None;
    Clock::time_point menuClosed_{};
};

} // namespace dovrel
