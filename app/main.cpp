// The program's entry point.
#include "app/ProcessControl.h"
#include "app/Startup.h"
#include "platform/headless/HeadlessPlatform.h"

namespace dovrel {

void runApplication() {
    SystemProcessControl process;
    // No window-system backend is built into this program yet: say so rather than pretend.
    process.writeError("dovrel: this build has no window-system backend; running headless, "
                       "no window is shown");
    HeadlessPlatform headless(kLinuxProfile);
    StartupEnvironment env{.platform = headless.platform(), .process = process};
    runApplication(env);
}

} // namespace dovrel

int main() {
    dovrel::runApplication();
    return 0;
}
