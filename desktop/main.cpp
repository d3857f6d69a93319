/*
 * Turns the command line into options and hands them to runGame, whose result becomes the exit
 * code.
 */
#include <cstdio>

#include "desktop/CommandLine.h"
#include "desktop/QuitSignals.h"
#include "desktop/session/GameSession.h"

int main(int argc, char* argv[]) {
    // Comes before parsing so that the handling covers the whole launch.
    desktop::installQuitSignals();
    const auto parsed = desktop::parseCommandLine(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "%s\n%s", parsed.error.c_str(), desktop::usage(argv[0]).c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(desktop::usage(argv[0]).c_str(), stdout);
        return 0;
    }
    return desktop::runGame(*parsed.options);
}
