// File drags over a widget, reported instead of handed to it.
#include "platform/gtk/GtkFileDrop.h"

#include "platform/gtk/GtkSupport.h"

#include <gtk/gtk.h>

namespace dovrel {
namespace {

// Turns GTK's drag signals into Enter, Over, Leave and Drop reports through a small state machine.
// The first motion of a file drag keeps its context and asks for the uri list; when the data
// arrives, Entering becomes Inside and Enter is reported, and later motions report Over. A drop
// asks for the data again, and the same data handler then reports Drop. The kept context ties the
// steps together: leave, drop and data signals of another drag go on to the widget.
GdkAtom uriListAtom() {
    return gdk_atom_intern_static_string("text/uri-list");
}

// The local paths of a uri list; entries that are not local files are left out.
std::vector<std::string> pathsOf(GtkSelectionData* data) {
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris(data);
    if (uris == nullptr) {
        return paths;
    }
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
        if (const gtk::OwnedString path{g_filename_from_uri(*uri, nullptr, nullptr)}) {
            paths.emplace_back(path.get());
        }
    }
    g_strfreev(uris);
    return paths;
}

} // namespace

GtkFileDrop::GtkFileDrop(GtkWidget* widget, Report report)
    : widget_(widget), report_(std::move(report)) {
    gtk::requireUiThread();
    // Connected before the widget's own handlers: a handled file drag stops there.
    g_signal_connect(widget_, "drag-motion", G_CALLBACK(onMotion), this);
    g_signal_connect(widget_, "drag-leave", G_CALLBACK(onLeave), this);
    g_signal_connect(widget_, "drag-drop", G_CALLBACK(onDrop), this);
    g_signal_connect(widget_, "drag-data-received", G_CALLBACK(onDataReceived), this);
}

GtkFileDrop::~GtkFileDrop() {
    gtk::requireUiThread();
    // The timeout and the signal handlers hold a bare pointer to this object, so both must be gone
    // before it is.
    cancelPendingLeave();
    reset();
    g_signal_handlers_disconnect_by_data(widget_, this);
}

bool GtkFileDrop::offersFiles(GdkDragContext* context) const {
    for (GList* target = gdk_drag_context_list_targets(context); target != nullptr;
         target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uriListAtom()) {
            return true;
        }
    }
    return false;
}

PhysicalPosition GtkFileDrop::physical(int x, int y) const {
    return toPhysical(LogicalPosition{double(x), double(y)}, gtk_widget_get_scale_factor(widget_));
}

void GtkFileDrop::cancelPendingLeave() {
    if (pendingLeave_ != 0) {
        g_source_remove(pendingLeave_);
        pendingLeave_ = 0;
    }
}

void GtkFileDrop::take(GdkDragContext* context) {
    context_ = gtk::retain(context);
    state_ = State::Entering;
}

void GtkFileDrop::reset() {
    state_ = State::Idle;
    context_.reset();
}

int GtkFileDrop::onMotion(GtkWidget* widget, GdkDragContext* context, int x, int y, unsigned time,
                          GtkFileDrop* self) {
    if (context != self->context_.get() &&
        (!self->offersFiles(context) || gtk_drag_get_source_widget(context) == widget)) {
        return FALSE; // not files, or a drag inside the widget itself: the widget handles it
    }
    // The pointer came back before the leave settled, so the drag carries on without a Leave
    // report.
    self->cancelPendingLeave();
    // Updated while the paths are still awaited too, so Enter carries the latest position.
    self->position_ = self->physical(x, y);
    if (context != self->context_.get() || self->state_ == State::Idle) {
        // A new drag: its paths come with the data, and the enter report with them.
        self->take(context);
        gtk_drag_get_data(widget, context, uriListAtom(), time);
    } else if (self->state_ == State::Inside) {
        self->report_(
            {.kind = FileDragEvent::Kind::Over, .paths = {}, .position = self->position_});
    }
    // A motion handler that returns TRUE has to give the source a status; the copy action is what
    // permits a drop.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void GtkFileDrop::onLeave(GtkWidget* widget, GdkDragContext* context, unsigned, GtkFileDrop* self) {
    if (context != self->context_.get()) {
        return;
    }
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // A drop is also preceded by a leave: the leave counts only when no drop follows at once.
    self->cancelPendingLeave();
    self->pendingLeave_ = g_timeout_add(50, &GtkFileDrop::onLeaveSettled, self);
}

int GtkFileDrop::onLeaveSettled(void* data) {
    auto* self = static_cast<GtkFileDrop*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first: cancelPendingLeave
    // must not remove an id that no longer exists.
    self->pendingLeave_ = 0;
    // Dropping is left alone, because the data handler still needs the context to finish the drop.
    if (self->state_ == State::Inside || self->state_ == State::Entering) {
        self->reset();
        self->report_({.kind = FileDragEvent::Kind::Leave, .paths = {}, .position = {}});
    }
    return G_SOURCE_REMOVE;
}

int GtkFileDrop::onDrop(GtkWidget* widget, GdkDragContext* context, int x, int y, unsigned time,
                        GtkFileDrop* self) {
    if (context != self->context_.get()) {
        return FALSE;
    }
    self->cancelPendingLeave();
    self->position_ = self->physical(x, y);
    // Tells onDataReceived that the next data completes a drop and is not the answer to an enter.
    self->state_ = State::Dropping;
    gtk_drag_get_data(widget, context, uriListAtom(), time);
    return TRUE;
}

void GtkFileDrop::onDataReceived(GtkWidget* widget, GdkDragContext* context, int, int,
                                 GtkSelectionData* data, unsigned, unsigned time,
                                 GtkFileDrop* self) {
    if (context != self->context_.get()) {
        return;
    }
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    if (self->state_ == State::Entering) {
        self->state_ = State::Inside;
        self->report_({.kind = FileDragEvent::Kind::Enter,
                       .paths = pathsOf(data),
                       .position = self->position_});
    } else if (self->state_ == State::Dropping) {
        std::vector<std::string> paths = pathsOf(data);
        const PhysicalPosition position = self->position_;
        // Back to Idle, and the drag finished with its source, before the report runs: the
        // receiver's code then meets no half-ended drag. The paths are read first, while the
        // selection data is at hand.
        self->reset();
        gtk_drag_finish(context, TRUE, FALSE, time);
        self->report_(
            {.kind = FileDragEvent::Kind::Drop, .paths = std::move(paths), .position = position});
    }
}

} // namespace dovrel
