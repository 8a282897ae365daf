// What the test drivers' holds (a run held at a pause point, or after a
// file of its loading, until the test lets it go) share with the tests that
// watch them: how long a hold lasts at most, and the line that says it ran
// out. A hold that runs out lets the run go on as though the test had acted
// (its signal came, it let the run go); the tests fail on that line
// (test_support::ProgramRun).
#pragma once

namespace test_drivers {

// Longer than any test acts in a held run (the longest: three minutes for a
// second recording's refusal and end, its box included, while the first is
// held): a hold never runs out while its test still means to act.
constexpr int kHoldLimitSeconds = 240;

// The start of the line a hold that runs out prints, followed by where it
// held and what did not come.
constexpr const char* kHoldRanOut = "Hold ran out: ";

}  // namespace test_drivers
