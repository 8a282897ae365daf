#include <cstdio>

#include "platform/leak_check.h"
#include "platform/stop_signals.h"
#include "program.h"

int main() {
    // The stop signals are the program's from its first line to its last.
    platform::stop_signals::take();
    // Line-buffered, so that log lines reach a pipe as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::plant_leak_when_asked();
    SystemProgramSteps steps;
    return run_program(steps);
}
