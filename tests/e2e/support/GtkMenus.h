// Reading the real menus: the window's menu bar, a menu's titles, the pop-up on screen.
#pragma once

#include "tests/e2e/support/DesktopTest.h"

#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {

inline std::vector<GtkWidget*> childrenOf(GtkWidget* container) {
    std::vector<GtkWidget*> out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* it = list; it != nullptr; it = it->next) {
        out.push_back(GTK_WIDGET(it->data));
    }
    g_list_free(list);
    return out;
}

// The window's menu bar: beside the web view, above it.
inline GtkWidget* menuBarOf(WebKitWebView* view) {
    for (GtkWidget* child : childrenOf(gtk_widget_get_parent(GTK_WIDGET(view)))) {
        if (GTK_IS_MENU_BAR(child)) {
            return child;
        }
    }
    return nullptr;
}

// The titles of a menu's items as shown ("-" for a separator).
inline std::vector<std::string> titlesOf(GtkWidget* shell) {
    std::vector<std::string> titles;
    for (GtkWidget* item : childrenOf(shell)) {
        const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        titles.emplace_back(GTK_IS_SEPARATOR_MENU_ITEM(item) ? "-" : label ? label : "?");
    }
    return titles;
}

inline GtkWidget* submenuOf(GtkWidget* bar, std::size_t index) {
    return gtk_menu_item_get_submenu(GTK_MENU_ITEM(childrenOf(bar).at(index)));
}

// A pop-up menu on screen, if one is.
inline GtkWidget* openPopup() {
    return findToplevel([](GtkWidget* window) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        return gtk_window_get_window_type(GTK_WINDOW(window)) == GTK_WINDOW_POPUP &&
               child != nullptr && GTK_IS_MENU(child) &&
               gtk_menu_get_attach_widget(GTK_MENU(child)) != nullptr;
    });
}

} // namespace dovrel::e2e
