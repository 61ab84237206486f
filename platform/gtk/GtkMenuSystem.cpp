// Menus with GTK 3. Each item widget carries what it was made from (its node, what a standard
// item does, the window it acts on); each menu shell carries the window and the shortcut group
// its items join, so that a later change can rebuild a shell's children the same way.
#include "platform/gtk/GtkMenuSystem.h"

#include "platform/gtk/GtkAboutDialog.h"
#include "platform/gtk/GtkEventLoop.h"
#include "platform/gtk/GtkMenuKeys.h"
#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkSupport.h"

#include <array>
#include <gtk/gtk.h>
#include <string_view>
#include <webkit2/webkit2.h>

namespace dovrel {

// Builds GTK menus from MenuEntry trees and keeps them in step with later changes. setMenuBar and
// popup make a shell, store its window on it and call fill, which makes the items through
// makeItem; a submenu goes through fill again, one level down. Shells and items other than
// separators are entered in multimaps by node serial, since one node can have several widgets, and
// update and replaceChildren find them there. The destroy signal takes widgets out again. A chosen
// item ends in perform when it is a standard one, otherwise in the observer.
struct GtkMenuSystem::Shown {
    NodeSerial node = 0;
    MenuEntry::Kind kind = MenuEntry::Kind::Item;
    StandardAction action = StandardAction::None;
    std::optional<AboutInfo> about;
    GtkWidget* window = nullptr; // cleared if the window goes first
    // Null in a pop-up, whose shell stores no group; update then only writes the shortcut into the
    // label.
    GtkAccelGroup* shortcuts = nullptr;
    GtkWidget* label = nullptr;
    // Set for the Icon kind only; update uses null to skip the picture.
    GtkWidget* image = nullptr;
    guint keyval = 0; // the shortcut in `shortcuts`, if any
    GdkModifierType modifiers = GdkModifierType(0);

    // The weak pointer is registered with the address of the field inside this struct. Without the
    // removal, a window that outlives the item would write null into freed memory. When the window
    // went first, the field is already null and nothing is registered any more.
    ~Shown() {
        if (window != nullptr) {
            g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
        }
    }
};

namespace {

constexpr const char* kShownKey = "dovrel-menu-entry";
constexpr const char* kShellNodeKey = "dovrel-menu-node"; // items and shells

// The window and the shortcut group are stored on a shell as bare pointers, without a reference of
// their own. fill reads them back, so children made later join the same window and group.
constexpr const char* kShellWindowKey = "dovrel-menu-window";
constexpr const char* kShellShortcutsKey = "dovrel-menu-shortcuts";

// The menu node a widget shows, kept on the widget itself.
void setNodeOf(GtkWidget* widget, NodeSerial node) {
    static_assert(sizeof(gpointer) >= sizeof(NodeSerial));
    g_object_set_data(G_OBJECT(widget), kShellNodeKey,
                      reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(node)));
}
NodeSerial nodeOf(GtkWidget* widget) {
    return static_cast<NodeSerial>(
        reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(widget), kShellNodeKey)));
}

gtk::Owned<GdkPixbuf> pixbufOf(const MenuIcon& icon, int size) {
    if (!icon.rgba) {
        return nullptr;
    }
    auto full = gtk::pixbufOf({.rgba = *icon.rgba, .width = icon.width, .height = icon.height});
    if (!full || size <= 0) {
        return full;
    }
    return gtk::adopt(gdk_pixbuf_scale_simple(full.get(), size, size, GDK_INTERP_BILINEAR));
}

// A theme name wins over pixels when an icon has both. Pixels that pixbufOf rejects give a null
// pixbuf, which leaves the image empty.
void setImage(GtkWidget* image, const std::optional<MenuIcon>& icon) {
    if (!icon) {
        gtk_image_clear(GTK_IMAGE(image));
    } else if (!icon->themeName.empty()) {
        gtk_image_set_from_icon_name(GTK_IMAGE(image), icon->themeName.c_str(), GTK_ICON_SIZE_MENU);
    } else {
        // Stays at 16 if GTK does not know the size.
        int size = 16;
        gtk_icon_size_lookup(GTK_ICON_SIZE_MENU, &size, nullptr);
        const auto pixbuf = pixbufOf(*icon, size);
        gtk_image_set_from_pixbuf(GTK_IMAGE(image), pixbuf.get());
    }
}

// The web view inside a shell window, for the editing commands; null when there is none.
WebKitWebView* webViewIn(GtkWidget* window) {
    // Searches one level only: the direct children of the window's content, where the first web
    // view wins. A view nested deeper is not found.
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
    if (content == nullptr || !GTK_IS_CONTAINER(content)) {
        return nullptr;
    }
    WebKitWebView* found = nullptr;
    // Only the list is freed; the widgets in it belong to the container, and the view returned is
    // borrowed from there.
    const auto children = std::unique_ptr<GList, decltype(&g_list_free)>(
        gtk_container_get_children(GTK_CONTAINER(content)), g_list_free);
    for (GList* it = children.get(); it != nullptr && found == nullptr; it = it->next) {
        if (WEBKIT_IS_WEB_VIEW(it->data)) {
            found = WEBKIT_WEB_VIEW(it->data);
        }
    }
    return found;
}

gboolean destroyLater(gpointer widget) {
    gtk_widget_destroy(GTK_WIDGET(widget));
    // Gives back the reference taken in onPopupClosed, which kept the pointer valid until this
    // turn even if something else destroyed the menu first.
    g_object_unref(widget);
    return G_SOURCE_REMOVE;
}

// A pop-up is destroyed once closed; the chosen item is activated just after the menu closes, so
// the menu goes on the next loop turn.
void onPopupClosed(GtkWidget* menu, gpointer) {
    g_idle_add(destroyLater, g_object_ref(menu));
}

// Null for a separator, which is made without a Shown; callers that can meet one have to test for
// it.
GtkMenuSystem::Shown* shownOf(GtkWidget* item) {
    return static_cast<GtkMenuSystem::Shown*>(g_object_get_data(G_OBJECT(item), kShownKey));
}

} // namespace

GtkMenuSystem::~GtkMenuSystem() {
    // The widgets can outlive this object, since their parents hold them. Disconnecting by data
    // removes both the destroy and the activate handlers, which would otherwise call into a freed
    // object. The widgets themselves are not destroyed here.
    for (auto* map : {&items_, &shells_}) {
        for (const auto& [node, widget] : *map) {
            g_signal_handlers_disconnect_by_data(widget, this);
        }
    }
}

void GtkMenuSystem::track(std::unordered_multimap<NodeSerial, GtkWidget*>& map, NodeSerial node,
                          GtkWidget* widget) {
    map.emplace(node, widget);
    setNodeOf(widget, node);
    g_signal_connect(widget, "destroy", G_CALLBACK(onTrackedDestroyed), this);
}

void GtkMenuSystem::onTrackedDestroyed(GtkWidget* widget, GtkMenuSystem* self) {
    const NodeSerial node = nodeOf(widget);
    for (auto* map : {&self->items_, &self->shells_}) {
        auto [first, last] = map->equal_range(node);
        for (auto it = first; it != last; ++it) {
            if (it->second == widget) {
                map->erase(it);
                return;
            }
        }
    }
}

GtkWidget* GtkMenuSystem::makeItem(const MenuEntry& entry, GtkWidget* window,
                                   GtkAccelGroup* shortcuts) {
    if (entry.kind == MenuEntry::Kind::Separator) {
        GtkWidget* separator = gtk_separator_menu_item_new(); // nothing to update or choose
        setNodeOf(separator, entry.node);
        return separator;
    }
    GtkWidget* item =
        entry.kind == MenuEntry::Kind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
    auto* shown = new Shown{.node = entry.node,
                            .kind = entry.kind,
                            .action = entry.action,
                            .about = entry.about,
                            .window = window,
                            .shortcuts = shortcuts};
    if (window != nullptr) {
        g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&shown->window));
    }
    g_object_set_data_full(G_OBJECT(item), kShownKey, shown,
                           [](gpointer data) { delete static_cast<Shown*>(data); });
    // The title without mnemonics (the text is shown as given) and the shortcut beside it.
    shown->label = gtk_accel_label_new("");
    gtk_label_set_xalign(GTK_LABEL(shown->label), 0);
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(shown->label), item);
    if (entry.kind == MenuEntry::Kind::Icon) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        shown->image = gtk_image_new();
        gtk_box_pack_start(GTK_BOX(box), shown->image, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), shown->label, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(item), box);
    } else {
        gtk_container_add(GTK_CONTAINER(item), shown->label);
    }
    track(items_, entry.node, item);
    update(entry); // text, state, shortcut and icon, the same way later changes apply them
    if (entry.kind == MenuEntry::Kind::Submenu) {
        GtkWidget* submenu = gtk_menu_new();
        g_object_set_data(G_OBJECT(submenu), kShellWindowKey, window);
        g_object_set_data(G_OBJECT(submenu), kShellShortcutsKey, shortcuts);
        if (shortcuts != nullptr) {
            gtk_menu_set_accel_group(GTK_MENU(submenu), shortcuts);
        }
        track(shells_, entry.node, submenu);
        fill(submenu, entry.children);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
    } else {
        g_signal_connect(item, "activate", G_CALLBACK(onItemActivated), this);
    }
    return item;
}

void GtkMenuSystem::fill(GtkWidget* shell, const std::vector<MenuEntry>& children) {
    auto* window = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(shell), kShellWindowKey));
    auto* shortcuts =
        static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(shell), kShellShortcutsKey));
    // Children that stay in place keep their widgets (their own changes arrive as updates);
    // from the first difference on, the old ones go and new ones are made: adding at the end of
    // a long menu makes one item, not the whole menu again.
    GList* old = gtk_container_get_children(GTK_CONTAINER(shell));
    std::size_t kept = 0;
    GList* it = old;
    for (; it != nullptr && kept < children.size(); it = it->next, ++kept) {
        auto* widget = GTK_WIDGET(it->data);
        const NodeSerial node = nodeOf(widget);
        const bool wasSeparator = GTK_IS_SEPARATOR_MENU_ITEM(widget);
        const MenuEntry& wanted = children[kept];
        if (node != wanted.node || wasSeparator != (wanted.kind == MenuEntry::Kind::Separator) ||
            (!wasSeparator && shownOf(widget)->kind != wanted.kind)) {
            break;
        }
    }
    for (; it != nullptr; it = it->next) {
        gtk_widget_destroy(GTK_WIDGET(it->data));
    }
    g_list_free(old);
    for (std::size_t i = kept; i < children.size(); ++i) {
        const MenuEntry& child = children[i];
        GtkWidget* item = makeItem(child, window, shortcuts);
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
        gtk_widget_show_all(item);
    }
}

Result<void> GtkMenuSystem::setMenuBar(NativeWindow& window, const std::optional<MenuEntry>& bar) {
    gtk::requireUiThread();
    auto& native = static_cast<GtkNativeWindow&>(window);
    if (native.widget() == nullptr) {
        return fail("window not found");
    }
    if (!bar) {
        // No entry means no bar: the window is given null for both the bar and its shortcuts.
        native.setMenuBar(nullptr, nullptr);
        return {};
    }
    // Each bar gets a group of its own, in which update adds and removes the shortcuts of its
    // items. Submenus are handed the same group by makeItem.
    const auto shortcuts = gtk::adopt(gtk_accel_group_new());
    GtkWidget* shell = gtk_menu_bar_new();
    g_object_set_data(G_OBJECT(shell), kShellWindowKey, native.widget());
    g_object_set_data(G_OBJECT(shell), kShellShortcutsKey, shortcuts.get());
    track(shells_, bar->node, shell);
    fill(shell, bar->children);
    native.setMenuBar(shell, shortcuts.get());
    return {};
}

Result<void> GtkMenuSystem::popup(const MenuEntry& menu, NativeWindow& window,
                                  std::optional<LogicalPosition> at) {
    gtk::requireUiThread();
    auto& native = static_cast<GtkNativeWindow&>(window);
    GtkWidget* toplevel = native.widget();
    // A window that is not realized has no GdkWindow, which the placement below needs.
    if (toplevel == nullptr || gtk_widget_get_window(toplevel) == nullptr) {
        return fail("window not found");
    }
    // A pop-up grabs the pointer and keyboard while it is open; a display without a seat (a
    // headless compositor) has neither, and GTK would fail on every step.
    if (!gtk::hasSeat(gtk_widget_get_display(toplevel))) {
        return fail("the display has no pointer or keyboard to use a pop-up menu with");
    }
    GtkWidget* shell = gtk_menu_new();
    // No shortcut group is stored, so the items show their shortcuts without reacting to them.
    g_object_set_data(G_OBJECT(shell), kShellWindowKey, toplevel);
    track(shells_, menu.node, shell);
    fill(shell, menu.children);
    // Positions are the page's: from the web view's top left.
    WebKitWebView* view = webViewIn(toplevel);
    // Without a web view, positions count from the window itself.
    GtkWidget* anchor = view != nullptr ? GTK_WIDGET(view) : toplevel;
    gtk_menu_attach_to_widget(GTK_MENU(shell), anchor, nullptr);
    g_signal_connect(shell, "deactivate", G_CALLBACK(onPopupClosed), nullptr);
    if (at) {
        int x = 0;
        int y = 0;
        // The rectangle below is relative to the window, so the offset of the view is added: with
        // a view 30 units below the window's top, (10, 20) becomes (10, 50). Fractions are cut
        // off.
        gtk_widget_translate_coordinates(anchor, toplevel, int(at->x), int(at->y), &x, &y);
        const GdkRectangle point{x, y, 1, 1};
        // The menu's top left corner is put on the point. The call returns while the menu is open;
        // the choice arrives later through onItemActivated.
        gtk_menu_popup_at_rect(GTK_MENU(shell), gtk_widget_get_window(toplevel), &point,
                               GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    } else {
        gtk_menu_popup_at_pointer(GTK_MENU(shell), nullptr);
    }
    return {};
}

// False for a separator's serial, since separators are not tracked.
bool GtkMenuSystem::shows(NodeSerial node) const {
    return items_.contains(node) || shells_.contains(node);
}

void GtkMenuSystem::update(const MenuEntry& entry) {
    auto [first, last] = items_.equal_range(entry.node);
    for (auto it = first; it != last; ++it) {
        GtkWidget* item = it->second;
        Shown* shown = shownOf(item);
        gtk_label_set_text(GTK_LABEL(shown->label), entry.text.c_str());
        gtk_widget_set_sensitive(item, entry.enabled);
        if (GTK_IS_CHECK_MENU_ITEM(item)) {
            // Setting the state activates the item: not a choice of the user's.
            g_signal_handlers_block_by_func(item, reinterpret_cast<gpointer>(onItemActivated),
                                            this);
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
            g_signal_handlers_unblock_by_func(item, reinterpret_cast<gpointer>(onItemActivated),
                                              this);
        }
        if (shown->image != nullptr) {
            setImage(shown->image, entry.icon);
        }
        if (shown->shortcuts != nullptr && shown->keyval != 0) {
            gtk_widget_remove_accelerator(item, shown->shortcuts, shown->keyval, shown->modifiers);
        }
        shown->keyval = 0;
        const guint keyval = entry.shortcut ? gtk::keyvalOf(entry.shortcut->key) : 0;
        const GdkModifierType modifiers =
            entry.shortcut ? gtk::modifiersOf(*entry.shortcut) : GdkModifierType(0);
        if (keyval == 0) {
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(shown->label), 0, GdkModifierType(0));
        } else if (shown->shortcuts != nullptr && gtk_accelerator_valid(keyval, modifiers) &&
                   gtk::hasSeat(gtk_widget_get_display(item))) {
            // In a menu bar the shortcut works; the label shows it by itself. A display without
            // a seat has no keyboard to press it on (and GTK's keyboard calls fail there): the
            // label alone shows it.
            gtk_widget_add_accelerator(item, "activate", shown->shortcuts, keyval, modifiers,
                                       GTK_ACCEL_VISIBLE);
            shown->keyval = keyval;
            shown->modifiers = modifiers;
        } else {
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(shown->label), keyval, modifiers);
        }
    }
}

void GtkMenuSystem::replaceChildren(NodeSerial node, const std::vector<MenuEntry>& children) {
    // One shell for each place the node is shown. Without any, the call changes nothing; the
    // node's own item is left as it is.
    std::vector<GtkWidget*> shells;
    auto [first, last] = shells_.equal_range(node);
    for (auto it = first; it != last; ++it) {
        shells.push_back(it->second);
    }
    // Filling destroys old children, which changes the maps: fill from a copy.
    for (GtkWidget* shell : shells) {
        fill(shell, children);
    }
}

void GtkMenuSystem::onItemActivated(GtkWidget* item, GtkMenuSystem* self) {
    Shown* shown = shownOf(item);
    if (shown == nullptr) {
        return;
    }
    // Standard items are carried out here and do not reach the observer.
    if (shown->kind == MenuEntry::Kind::Standard) {
        self->perform(shown->action, *shown);
        return;
    }
    // GTK flips a check item before this handler runs, so this is the new state: choosing an
    // unchecked item reports true. Other kinds report false.
    const bool checked =
        GTK_IS_CHECK_MENU_ITEM(item) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
    if (self->observer_ != nullptr) {
        self->observer_->onMenuEntryActivated(shown->node, checked);
    }
}

void GtkMenuSystem::perform(StandardAction action, const Shown& shown) {
    using enum StandardAction;
    if (action == Quit) {
        loop_.requestQuit();
        return;
    }
    GtkWidget* widget = shown.window;
    if (action == About) {
        gtk::showAbout(widget, shown.about.value_or(AboutInfo{}));
        return;
    }
    if (widget == nullptr) {
        return; // the window has gone
    }
    GtkWindow* window = GTK_WINDOW(widget);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    const GdkWindowState state = gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState(0);
    const char* editing = nullptr;
    switch (action) {
    case Minimize:
        gtk_window_iconify(window);
        return;
    case Maximize:
        // The window's own toggle: it follows toggles the window manager has not answered yet,
        // and lifts the size limits where the compositor sizes a maximized window (Wayland).
        if (GtkNativeWindow* native = GtkNativeWindow::fromWidget(widget)) {
            native->toggleMaximize();
        } else if (gtk_window_is_maximized(window)) {
            gtk_window_unmaximize(window);
        } else {
            gtk_window_maximize(window);
        }
        return;
    case Fullscreen:
        if ((state & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
            gtk_window_unfullscreen(window);
        } else {
            gtk_window_fullscreen(window);
        }
        return;
    case Close:
        gtk_window_close(window); // the window's close request, as its close button sends
        return;
    case Copy:
        editing = WEBKIT_EDITING_COMMAND_COPY;
        break;
    case Cut:
        editing = WEBKIT_EDITING_COMMAND_CUT;
        break;
    case Paste:
        editing = WEBKIT_EDITING_COMMAND_PASTE;
        break;
    case SelectAll:
        editing = WEBKIT_EDITING_COMMAND_SELECT_ALL;
        break;
    case Undo:
        editing = WEBKIT_EDITING_COMMAND_UNDO;
        break;
    case Redo:
        editing = WEBKIT_EDITING_COMMAND_REDO;
        break;
    case None:
    case Quit:
    case About:
        return;
    }
    if (WebKitWebView* view = webViewIn(widget); view != nullptr && editing != nullptr) {
        webkit_web_view_execute_editing_command(view, editing);
    }
}

} // namespace dovrel
