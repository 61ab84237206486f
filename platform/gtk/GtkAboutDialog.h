// Thread: UI. The About dialog: the program's name, version, credits and logo as `about` gives
// them (the window's icon as the logo when it gives none), over `window` when there is one.
#pragma once

#include "platform/MenuSystem.h"

#include <gtk/gtk.h>

namespace dovrel::gtk {

void showAbout(GtkWidget* window, const AboutInfo& about);

} // namespace dovrel::gtk
