// Thread: any. A shortcut's key code and modifiers as GDK names them.
#pragma once

#include "platform/KeyChord.h"

#include <gdk/gdk.h>
#include <string_view>

namespace dovrel::gtk {

// The GDK key for a key code ("KeyA", "Digit1", "F12", "Backquote"); 0 for none.
guint keyvalOf(std::string_view code);
GdkModifierType modifiersOf(const KeyChord& chord);

} // namespace dovrel::gtk
