#include <cstdio>

#include "desktop/CommandLine.h"
#include "desktop/DemoApplication.h"
#include "desktop/Shell.h"

int main(int argc, char* argv[]) {
    const auto parsed = desktop::parseCommandLine(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "%s\n%s", parsed.error.c_str(), desktop::usage(argv[0]).c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(desktop::usage(argv[0]).c_str(), stdout);
        return 0;
    }
    desktop::Shell shell(*parsed.options);
    if (!shell.start()) {
        return 1;
    }
    desktop::DemoApplication app;
    return shell.run(app);
}
