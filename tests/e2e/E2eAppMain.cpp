// The application as the real-window tests start it in a child process: the program itself,
// built for the test server's host and certificate instead of the compiled-in ones.
// usage: dovrel_e2e_app --host HOST[:PORT] [--certificate PEM-FILE]
#include "app/AppContext.h"
#include "app/ProcessControl.h"
#include "app/Startup.h"
#include "platform/gtk/GtkPlatform.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    std::string host;
    std::string pem;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--host") {
            host = argv[i + 1];
        } else if (flag == "--certificate") {
            std::ifstream file(argv[i + 1]);
            std::stringstream text;
            text << file.rdbuf();
            pem = text.str();
        }
    }
    if (host.empty()) {
        std::fprintf(stderr, "usage: %s --host HOST[:PORT] [--certificate PEM-FILE]\n", argv[0]);
        return 2;
    }
    dovrel::SystemProcessControl process(argv);
    dovrel::GtkPlatform gtk;
    dovrel::StartupEnvironment env{.platform = gtk.platform(), .process = process};
    env.buildContext = [host, pem] {
        return dovrel::buildAppContextFor(host, pem);
    };
    dovrel::runApplication(env);
    return 0;
}
