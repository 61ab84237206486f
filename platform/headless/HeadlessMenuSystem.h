// Thread: UI. An in-memory menu system: keeps each window's menu bar and the pop-ups as entries,
// follows updates the way a real backend would, and lets a test choose an entry.
#pragma once

#include "platform/MenuSystem.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dovrel {

class HeadlessMenuSystem final : public MenuSystem {
public:
    struct Popup {
        MenuEntry menu;
        std::string window;
        std::optional<LogicalPosition> at;
    };

    void setObserver(MenuObserver* observer) override { observer_ = observer; }
    Result<void> setMenuBar(NativeWindow& window, const std::optional<MenuEntry>& bar) override;
    Result<void> popup(const MenuEntry& menu, NativeWindow& window,
                       std::optional<LogicalPosition> at) override;
    bool shows(NodeSerial node) const override;
    void update(const MenuEntry& entry) override;
    void replaceChildren(NodeSerial node, const std::vector<MenuEntry>& children) override;

    // The bar of the window `label`, if it has one.
    const MenuEntry* menuBar(const std::string& label) const;
    // Pop-ups opened so far, the last one still open.
    const std::vector<Popup>& popups() const { return popups_; }
    // The user chooses the entry for `node`, as a backend reports it (a check entry flips).
    void activate(NodeSerial node);

private:
    template <typename Visit>
    void forEachEntry(NodeSerial node, Visit visit);

    MenuObserver* observer_ = nullptr;
    std::map<std::string, MenuEntry> bars_;
    std::vector<Popup> popups_;
};

} // namespace dovrel
