// Thread: UI. An in-memory menu system: records the installed menu and pop-ups, and lets a test
// click.
#pragma once

#include "platform/MenuSystem.h"

#include <optional>
#include <string>
#include <vector>

namespace dovrel {

class HeadlessMenuSystem final : public MenuSystem {
public:
    void setObserver(MenuObserver* observer) override { observer_ = observer; }
    Result<void> setApplicationMenu(const MenuModel& menu) override;
    Result<void> popup(const MenuModel& menu, NativeWindow& window,
                       std::optional<LogicalPosition> at) override;

    const std::optional<MenuModel>& applicationMenu() const { return applicationMenu_; }
    const std::vector<MenuModel>& popups() const { return popups_; }
    void activate(const std::string& itemId);

private:
    MenuObserver* observer_ = nullptr;
    std::optional<MenuModel> applicationMenu_;
    std::vector<MenuModel> popups_;
};

} // namespace dovrel
