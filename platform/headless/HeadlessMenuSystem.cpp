// The in-memory menu system.
#include "platform/headless/HeadlessMenuSystem.h"

namespace dovrel {

Result<void> HeadlessMenuSystem::setApplicationMenu(const MenuModel& menu) {
    applicationMenu_ = menu;
    return {};
}

Result<void> HeadlessMenuSystem::popup(const MenuModel& menu, NativeWindow&,
                                       std::optional<LogicalPosition>) {
    popups_.push_back(menu);
    return {};
}

void HeadlessMenuSystem::activate(const std::string& itemId) {
    if (observer_ != nullptr) {
        observer_->onMenuItemActivated(itemId);
    }
}

} // namespace dovrel
