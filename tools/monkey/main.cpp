// monkey: plays the game offscreen with a seeded monkey, checking its invariants after every
// event and every frame, and keeps the recording of a run that breaks one.
#include <cstdio>

#include "tools/monkey/MonkeyCommand.h"

int main(int argc, char* argv[]) {
    const monkey::MonkeyParse parsed = monkey::parseMonkeyArguments(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "monkey: %s\n%s", parsed.error.c_str(), monkey::monkeyUsage().c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(monkey::monkeyUsage().c_str(), stdout);
        return 0;
    }
    return monkey::runMonkey(*parsed.options).code;
}
