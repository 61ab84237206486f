// The About dialog of the standard About item, filled from what the menu says of the program.
#include "platform/gtk/GtkAboutDialog.h"

#include "platform/gtk/GtkSupport.h"

#include <string>
#include <vector>

namespace dovrel::gtk {

// Builds a new dialog on each call, sets just the fields `about` holds and shows it without
// waiting: the call returns while the dialog is open, and its response destroys it. A null
// `window` means no parent and no fallback logo.
void showAbout(GtkWidget* window, const AboutInfo& about) {
    GtkWidget* dialog = gtk_about_dialog_new();
    auto* box = GTK_ABOUT_DIALOG(dialog);
    if (about.name) {
        gtk_about_dialog_set_program_name(box, about.name->c_str());
    }
    // With `version` unset and `shortVersion` "2.1", the dialog shows 2.1.
    if (const auto& version = about.version ? about.version : about.shortVersion) {
        gtk_about_dialog_set_version(box, version->c_str());
    }
    if (about.copyright) {
        gtk_about_dialog_set_copyright(box, about.copyright->c_str());
    }
    // With both set, the credits are not shown.
    if (const auto& comments = about.comments ? about.comments : about.credits) {
        gtk_about_dialog_set_comments(box, comments->c_str());
    }
    if (about.license) {
        gtk_about_dialog_set_license(box, about.license->c_str());
    }
    if (about.website) {
        gtk_about_dialog_set_website(box, about.website->c_str());
    }
    if (about.websiteLabel) {
        gtk_about_dialog_set_website_label(box, about.websiteLabel->c_str());
    }
    if (!about.authors.empty()) {
        std::vector<const char*> authors;
        for (const std::string& author : about.authors) {
            authors.push_back(author.c_str());
        }
        // GTK reads up to the null entry, so two authors make three entries. The pointers borrow
        // from `about.authors`; GTK copies the strings during the call.
        authors.push_back(nullptr);
        gtk_about_dialog_set_authors(box, authors.data());
    }
    // An icon without `rgba`, or a null pixbuf, falls through to the window's icon.
    if (auto logo = about.icon && about.icon->rgba ? gtk::pixbufOf({.rgba = *about.icon->rgba,
                                                                    .width = about.icon->width,
                                                                    .height = about.icon->height})
                                                   : nullptr) {
        gtk_about_dialog_set_logo(box, logo.get());
    } else if (window != nullptr && gtk_window_get_icon(GTK_WINDOW(window)) != nullptr) {
        gtk_about_dialog_set_logo(box, gtk_window_get_icon(GTK_WINDOW(window)));
    }
    if (window != nullptr) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(window));
    }
    // GTK holds the toplevel, so without this a response would leave it open.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

} // namespace dovrel::gtk
