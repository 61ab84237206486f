// Thread: UI. Native menus for the GTK backend: a GtkMenuBar above the web view and GtkMenu
// pop-ups, built from menu entries and updated in place.
#pragma once

#include "platform/MenuSystem.h"

#include <unordered_map>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAccelGroup GtkAccelGroup;

namespace dovrel {

class GtkEventLoop;

class GtkMenuSystem final : public MenuSystem {
public:
    explicit GtkMenuSystem(GtkEventLoop& loop) : loop_(loop) {}
    ~GtkMenuSystem() override;

    void setObserver(MenuObserver* observer) override { observer_ = observer; }
    Result<void> setMenuBar(NativeWindow& window, const std::optional<MenuEntry>& bar) override;
    Result<void> popup(const MenuEntry& menu, NativeWindow& window,
                       std::optional<LogicalPosition> at) override;
    bool shows(NodeSerial node) const override;
    void update(const MenuEntry& entry) override;
    void replaceChildren(NodeSerial node, const std::vector<MenuEntry>& children) override;

    struct Shown; // what an item widget was made from

private:
    GtkWidget* makeItem(const MenuEntry& entry, GtkWidget* window, GtkAccelGroup* shortcuts);
    void fill(GtkWidget* shell, const std::vector<MenuEntry>& children);
    void track(std::unordered_multimap<NodeSerial, GtkWidget*>& map, NodeSerial node,
               GtkWidget* widget);
    static void onTrackedDestroyed(GtkWidget* widget, GtkMenuSystem* self);
    static void onItemActivated(GtkWidget* item, GtkMenuSystem* self);
    void perform(StandardAction action, const Shown& shown);

    GtkEventLoop& loop_;
    MenuObserver* observer_ = nullptr;
    // Every shown item widget, and every menu shell (bar, submenu, pop-up), by node.
    std::unordered_multimap<NodeSerial, GtkWidget*> items_;
    std::unordered_multimap<NodeSerial, GtkWidget*> shells_;
};

} // namespace dovrel
