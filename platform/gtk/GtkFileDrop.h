// Thread: UI. Takes drags of files over a widget away from the widget itself and reports them
// instead: enter (with the paths), moves, the drop (with the paths) and leaving. Other drags, such
// as text dragged inside a page, go on to the widget as before.
#pragma once

#include "platform/NativeWindow.h"
#include "platform/gtk/GtkSupport.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkDragContext GdkDragContext;
typedef struct _GtkSelectionData GtkSelectionData;

namespace dovrel {

class GtkFileDrop {
public:
    using Report = std::function<void(const FileDragEvent&)>;
    GtkFileDrop(GtkWidget* widget, Report report);
    ~GtkFileDrop();

    GtkFileDrop(const GtkFileDrop&) = delete;
    GtkFileDrop& operator=(const GtkFileDrop&) = delete;

private:
    enum class State { Idle, Entering, Inside, Dropping };

    static int onMotion(GtkWidget*, GdkDragContext*, int x, int y, unsigned time,
                        GtkFileDrop* self);
    static void onLeave(GtkWidget*, GdkDragContext*, unsigned time, GtkFileDrop* self);
    static int onDrop(GtkWidget*, GdkDragContext*, int x, int y, unsigned time, GtkFileDrop* self);
    static void onDataReceived(GtkWidget*, GdkDragContext*, int x, int y, GtkSelectionData*,
                               unsigned info, unsigned time, GtkFileDrop* self);
    static int onLeaveSettled(void* self);

    bool offersFiles(GdkDragContext* context) const;
    PhysicalPosition physical(int x, int y) const;
    void cancelPendingLeave();
    void take(GdkDragContext* context);
    void reset();

    GtkWidget* widget_;
    Report report_;
    State state_ = State::Idle;
    gtk::Owned<GdkDragContext> context_; // the drag being taken
    PhysicalPosition position_;
    unsigned pendingLeave_ = 0;
};

} // namespace dovrel
