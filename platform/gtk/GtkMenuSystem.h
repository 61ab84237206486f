// Thread: UI. Native menus for the GTK backend.
#pragma once

#include "platform/MenuSystem.h"

namespace dovrel {

// Menus are not realised with GTK yet: every request is refused with an error value.
class GtkMenuSystem final : public MenuSystem {
public:
    void setObserver(MenuObserver* observer) override { observer_ = observer; }
    Result<void> setApplicationMenu(const MenuModel&) override {
        return fail("menus are not supported by the GTK backend yet");
    }
    Result<void> popup(const MenuModel&, NativeWindow&, std::optional<LogicalPosition>) override {
        return fail("menus are not supported by the GTK backend yet");
    }

private:
    MenuObserver* observer_ = nullptr;
};

} // namespace dovrel
