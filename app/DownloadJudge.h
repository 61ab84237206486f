// Thread: UI. Who may save files into the user's download folder: the product's own document, or
// the user. The engine names no frame with a download, so each download is matched by its URL to
// the navigation or response that led to it.
//
// - A response the engine cannot show, for the main frame, is downloaded only when the user's
//   click or key press that the main frame's own document received led to it (the web process
//   extension reports those; one into a frame never reaches the main frame's document, though
//   the engine then calls the frame's navigations of the top frame gestures too). For a frame it
//   is downloaded when the user's click started the navigation to it. Each such gesture leads to
//   one main-frame download at most.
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
#include <string>
#include <string_view>

namespace dovrel {

class DownloadJudge {
public:
    using Clock = std::chrono::steady_clock;

    // Navigations and allowed responses remembered, the newest. A page that pushes a record out
    // with navigations of its own only loses its own download: an unmatched one is refused.
    static constexpr std::size_t kRemembered = 64;
    // URLs are matched as they are: one longer than this is not remembered (its download is
    // refused), and those remembered (navigations and allowed responses) hold at most
    // kRememberedBytes in all (the oldest go first), since a page's data: URLs may be megabytes
    // long.
    static constexpr std::size_t kMaxRememberedUrl = std::size_t(1) << 20;
    static constexpr std::size_t kRememberedBytes = std::size_t(8) << 20;
    // How long after the context menu closed its download may start.
    static constexpr std::chrono::seconds kContextMenuGrace{2};
    // How far apart the main frame's report of the user's gesture and the navigation it led to
    // may reach the shell (they travel apart, the report first from the web process), and how
    // many recent gestures are kept.
    static constexpr std::chrono::seconds kMainFrameGestureGrace{1};
    static constexpr std::size_t kGesturesKept = 8;

    // A navigation of any frame; a redirect carries on the navigation it redirects.
    void navigation(std::string_view url, bool userGesture, bool fromProduct, bool redirect,
                    Clock::time_point now);
    // The main frame's own document received the user's click or key press.
    void mainFrameGesture(Clock::time_point now);
    bool responseMayDownload(std::string_view url, bool mainFrameMainResource);
    void contextMenuShown();
    void contextMenuDismissed(Clock::time_point now);
    // `productsOwn`: the download's URL has the product's origin.
    bool downloadMayStart(std::string_view url, bool productsOwn, Clock::time_point now);

private:
    struct Seen {
        std::string url;
        bool userGesture;
        bool fromProduct;
        Clock::time_point at; // of the navigation a redirect carries on
    };
    const Seen* latest(std::string_view url) const;
    // Whether a gesture of the main frame came within the grace of `navigation`; that gesture is
    // then spent, so that one gesture leads to one main-frame download.
    bool spendMainFrameGesture(const Seen& navigation);
    void remember(Seen seen);
    void forgetResponse(std::deque<std::string>::iterator response);

    std::deque<Seen> navigations_;             // newest last
    std::size_t rememberedBytes_ = 0;          // of the URLs of both lists below
    std::deque<std::string> allowedResponses_; // responses sent to the download folder
    std::deque<Clock::time_point> gestures_;   // the main frame's, newest last
    // The context menu's permission for one download: none, open, or closed at a time.
    enum class Menu { None, Open, Closed };
    Menu menu_ = Menu::None;
    Clock::time_point menuClosed_{};
};

} // namespace dovrel
