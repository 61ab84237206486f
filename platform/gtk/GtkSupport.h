// Thread: UI. What every GTK adapter uses: the UI-thread check at its entries, owners for
// GObjects, GErrors, GBytes and GLib strings, GError's text, and what the display can tell.
#pragma once

#include <gdk/gdk.h>
#include <glib-object.h>
#include <memory>
#include <source_location>
#include <string>

namespace dovrel::gtk {

// Records the calling thread as the UI thread (the event loop does, when it starts).
void setUiThread();
// GTK is not thread-safe: every entry of an adapter calls this first. A call from another thread
// is a fault of the program, reported with its place, and the process ends rather than corrupt
// the toolkit's state.
void requireUiThread(std::source_location where = std::source_location::current());

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct BytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct Free {
    void operator()(gpointer memory) const { g_free(memory); }
};

// An owned reference to a GObject (as returned by *_new or g_object_ref).
template <typename T>
using Owned = std::unique_ptr<T, ObjectUnref>;
using OwnedError = std::unique_ptr<GError, ErrorFree>;
using OwnedBytes = std::unique_ptr<GBytes, BytesUnref>;
using OwnedString = std::unique_ptr<char, Free>;

// Takes over a reference the caller already holds.
template <typename T>
Owned<T> adopt(T* object) {
    return Owned<T>(object);
}
// Takes a new reference.
template <typename T>
Owned<T> retain(T* object) {
    return Owned<T>(static_cast<T*>(g_object_ref(object)));
}

// The error's message, or `fallback` when there is no error or message.
std::string errorText(const GError* error, const char* fallback = "unknown error");

// Whether the display tells a program where its windows and the pointer are on the screen. X11
// does; a Wayland compositor does not: it places windows itself and gives a program only
// positions relative to its own surfaces.
bool knowsScreenPositions(GdkDisplay* display);

// Whether the display has a seat (a pointer and keyboard). A compositor may run without one (a
// headless one does); GTK's keyboard calls then fail with criticals.
bool hasSeat(GdkDisplay* display);

} // namespace dovrel::gtk
