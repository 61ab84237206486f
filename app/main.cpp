// The program's entry point: the compiled-in context on the GTK backend.
#include "app/ProcessControl.h"
#include "app/Startup.h"
#include "platform/gtk/GtkPlatform.h"

namespace dovrel {

void runApplication(char** argv) {
    SystemProcessControl process(argv);
    GtkPlatform gtk;
    StartupEnvironment env{.platform = gtk.platform(), .process = process};
    runApplication(env);
}

} // namespace dovrel

int main(int, char** argv) {
    dovrel::runApplication(argv);
    return 0;
}
