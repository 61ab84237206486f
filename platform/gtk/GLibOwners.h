// Thread: any (each object on the thread that uses it). Owners for GObjects, GErrors, GBytes and
// GLib strings, and the byte strings the program and its web process extension send each other:
// what both processes use, with no toolkit in it (the extension has no GTK).
#pragma once

#include <cstdint>
#include <glib-object.h>
#include <memory>
#include <string>
#include <vector>

namespace dovrel::gtk {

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
struct UriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

// An owned reference to a GObject (as returned by *_new or g_object_ref).
template <typename T>
using Owned = std::unique_ptr<T, ObjectUnref>;
using OwnedError = std::unique_ptr<GError, ErrorFree>;
using OwnedBytes = std::unique_ptr<GBytes, BytesUnref>;
using OwnedString = std::unique_ptr<char, Free>;
using OwnedUri = std::unique_ptr<GUri, UriUnref>;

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

// `bytes` (a std::string or a byte vector) as GBytes that own them: nothing is copied.
template <typename Container>
OwnedBytes bytesOwning(Container bytes) {
    auto* held = new Container(std::move(bytes));
    return OwnedBytes(g_bytes_new_with_free_func(
        held->data(), held->size(), [](gpointer data) { delete static_cast<Container*>(data); },
        held));
}

// `bytes` as a floating GVariant of type "ay", without a copy: the variant owns them.
template <typename Container>
GVariant* byteStringOf(Container bytes) {
    const OwnedBytes wrapped = bytesOwning(std::move(bytes));
    return g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, wrapped.get(), TRUE);
}

} // namespace dovrel::gtk
