// The program's entry point: the compiled-in context on the GTK backend.
#include "app/ProcessControl.h"
#include "app/Startup.h"
#include "platform/gtk/GtkPlatform.h"

namespace dovrel {

void runApplication() {
    SystemProcessControl process;
    GtkPlatform gtk;
    StartupEnvironment env{.platform = gtk.platform(), .process = process};
    runApplication(env);
}

} // namespace dovrel

int main() {
    dovrel::runApplication();
    return 0;
}
