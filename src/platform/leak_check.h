// What the leak checker of a build with AddressSanitizer needs of the
// program. In every other build both calls do nothing.
//
// The checker looks for blocks that nothing points to once the process
// ends. By then SDL_Quit, an exit handler, has closed the display, and Mesa
// has unloaded its software driver: the driver's globals, which point to the
// blocks it keeps for the life of the process, are gone with it, so those
// blocks look lost, and which of them look like roots depends on the driver
// release. Kept loaded, the driver's globals are scanned as they are for any
// library linked at start-up, and a leak the checker reports is one of the
// program's own.
#pragma once

namespace platform {

// Marks every library the process has loaded so far to stay loaded until it
// exits (a later unload leaves it mapped). Nothing is loaded by it. Called
// once a GL context exists, when the driver and what it depends on are in.
// True when it marked them: in a build with AddressSanitizer.
bool keep_loaded_libraries_for_leak_check();

// With ZEMBLA_PLANT_LEAK set in the environment, loses a block of
// `kPlantedLeakBytes` on purpose, so that a test can show that the leak
// check fails a run that leaks.
void plant_leak_when_asked();
constexpr int kPlantedLeakBytes = 4321;

}  // namespace platform
