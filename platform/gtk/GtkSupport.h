// Thread: UI. What every GTK adapter uses: the UI-thread check at its entries, the GLib owners
// (platform/gtk/GLibOwners.h), GError's text, RGBA pixels as a pixbuf, and what the display can
// tell.
#pragma once

#include "base/RgbaImage.h"
#include "platform/gtk/GLibOwners.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <memory>
#include <source_location>
#include <string>
#include <utility>

namespace dovrel::gtk {

// Records the calling thread as the UI thread (the event loop does, when it starts).
void setUiThread();
// GTK is not thread-safe: every entry of an adapter calls this first. A call from another thread
// is a fault of the program, reported with its place, and the process ends rather than corrupt
// the toolkit's state.
void requireUiThread(std::source_location where = std::source_location::current());

// What a responder to an engine request keeps so that it answers once: answers come on the UI
// thread, and only the first is given to the engine.
class AnswersOnce {
protected:
    bool firstAnswer(std::source_location where = std::source_location::current()) {
        requireUiThread(where);
        return !std::exchange(answered_, true);
    }

private:
    bool answered_ = false;
};

// The error's message, or `fallback` when there is no error or message.
std::string errorText(const GError* error, const char* fallback = "unknown error");

// Gives the heap's free memory back to the system a little after refused page input (the copies
// of what was refused sit in the heap): one trim per burst, at most a few a second.
void trimHeapSoon();

// `image` as a pixbuf (its pixels copied), or nothing when it holds no pixels or not exactly
// width x height x 4 bytes.
Owned<GdkPixbuf> pixbufOf(const RgbaImageView& image);

// Whether the display tells a program where its windows and the pointer are on the screen. X11
// does; a Wayland compositor does not: it places windows itself and gives a program only
// positions relative to its own surfaces.
bool knowsScreenPositions(GdkDisplay* display);

// Whether the display has a seat (a pointer and keyboard). A compositor may run without one (a
// headless one does); GTK's keyboard calls then fail with criticals.
bool hasSeat(GdkDisplay* display);

} // namespace dovrel::gtk
