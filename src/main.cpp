#include <cstdio>

#include "platform/leak_check.h"
#include "program.h"

int main() {
    // Line-buffered, so that log lines reach a pipe as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::plant_leak_when_asked();
    SystemProgramSteps steps;
    return run_program(steps);
}
