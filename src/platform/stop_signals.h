// The stop signals of the whole run, in one place: SIGTERM (a script's
// `timeout`, `kill`, a shut-down), SIGINT (Ctrl+C) and SIGHUP (a closed
// terminal).
//
// The program takes them on the first line of `main` and keeps them to its
// end; SDL is told to install handlers of its own for none of them. A
// signal is only noted here, by the handler; each phase of the run looks at
// what was noted and acts in its own way:
//
//   the setup dialog          closes as Quit does
//   from the dialog's key to  `checkpoint`: the run ends by the signal at the
//   the show, every box         next step of the loading, inside the long
//                               ones (the soundtrack's decoding, a scene's
//                               build) and as soon as a box that waits for
//                               an answer is gone (see `BoxWait`)
//   the show                  ends as Escape does (the recording finished)
//
// Ending a run by a signal (`end_run_by`) is one routine: the ending steps
// that the program's parts added (a recording finished, the temporary files
// removed, a changed display mode put back; the last added runs first), then
// the process ends by the signal itself, so that whoever started it sees
// the signal's usual status (143, 130, 129).
//
// A signal the run was started to ignore (SIGHUP under `nohup`, SIGINT in a
// background job) stays ignored. SIGPIPE is ignored: a console line that
// cannot be written (a console piped into `head`, gone) is dropped, and the
// run goes on.
//
// Should the run not end within `kBackstopSeconds` of the first signal (a
// step that never reaches a checkpoint), the backstop ends it: it says so
// on the console, runs the steps that must not be lost even then (a
// failure's console line, the temporary files removed) and ends the process
// by the signal, as it would have ended without the program's handler.
// Once the run ends by itself (the show's loop has returned), the backstop
// no longer ends it: what it is doing then (a recording's close, the
// tracks' save) finishes.
//
// The second stop request. In the shut-down, a step that may not end (a
// close on a disk that stopped answering) names what it finishes
// (`Finishing`). The first stop request, in the show or in the shut-down,
// lets the shut-down finish; in such a step, or as one begins, the console
// is told what the run finishes and that another request ends it at once.
// A later request ends the run at once, by its signal, from the handler,
// but only inside such a step: only the steps safe there run first, as at
// the backstop (`AtOnce`), and what the run was finishing is left as it is.
// Elsewhere (as the show ends, in the short steps of the shut-down: the
// display's mode put back, the temporary files removed, the exit) a later
// request is said on the console, naming the first, and noted: the short
// steps finish, under the backstop's time again, and the run ends at once
// as it enters a step that may not end, as if the request had come then.
// No request is dropped, and no handler waits for a console that takes
// nothing.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

namespace platform {
namespace stop_signals {

constexpr unsigned kBackstopSeconds = 10;

// Takes the stop signals for the rest of the process (see above), with the
// backstop after `backstop_seconds` (tests give a shorter one). Once; a
// later call changes nothing.
void take(unsigned backstop_seconds = kBackstopSeconds);

// The first stop signal noted since `take`; 0 for none.
int noted();

// How many stop requests were noted since `take`.
int requests();

// Adds a step to the ending by a signal: what a part of the program must
// not leave behind. A step that is there already is not added again. Steps
// run once each, the last added first, and never in a box's process.
//
// The endings at once (the backstop, a second stop request in a step of the
// shut-down that may not end) run from a signal handler, while the run may
// be anywhere: only the steps marked for them run there, the last added (or added again)
// first. Such a step must be async-signal-safe, and harmless when run again
// or while the run is inside it. `Only` marks a step that the ending at a
// checkpoint leaves to the run's own parts (a lock file that the close of
// what it guards lets go, after the close).
using EndingStep = void (*)();
enum class AtOnce { Skipped, RunsToo, Only };
void add_ending_step(EndingStep step, AtOnce at_once = AtOnce::Skipped);

// Ends the run by the signal: the ending steps, then the signal's own end
// of the process.
[[noreturn]] void end_run_by(int signal_number);

// For the phases that end the run on a stop signal: ends it now when one
// was noted, unless the run already ends by itself. `where` names the place
// for the tests' pause hook.
void checkpoint(const char* where);

// The run ends by itself from now on (the show's loop has returned, the
// dialog was quit): checkpoints no longer end the run, and the backstop is
// disarmed, so that what remains (a recording's close, the tracks' save and
// a box that says it failed, the exit handlers) is done whole. A signal is
// still noted, and a second one acted on as the top of this file says.
// Called again, it changes nothing.
void run_ends_by_itself();
// Whether it does (`run_ends_by_itself` was called).
bool run_ending_by_itself();

// Part of what a cut of a step leaves may be so only at times (a file the
// step was writing, left unfinished): `text`, said by the line of the
// request that ends the run only while `count` is above 0 then, and by the
// first request's line as what the next may leave.
struct LeftWhile {
    std::string text;
    const std::atomic<int>* count = nullptr;  // read by the handler
};

// A step of the run's shut-down that may not end, while this object lives
// (the innermost one counts; see the top of this file): `what` it finishes
// ("writing the recording's part x.01.avi"), as the console is told, and
// what a stop request that ends the run before it is done leaves (`if_cut`;
// may be empty, and `left_while` adds to it), said as it ends it. Texts
// longer than the room kept for them (a handler cannot allocate) are cut.
// On the main thread.
class Finishing {
public:
    Finishing(const std::string& what, const std::string& if_cut, const LeftWhile& left_while = {});
    ~Finishing();
    Finishing(const Finishing&) = delete;
    Finishing& operator=(const Finishing&) = delete;
};

// A failure ends the run from where it came (system/fatal.h) and never
// returns to the step it came in, nor to those around it: they are left
// here, so that a stop request in the failure's own steps (its box, the
// exit) is one of the short steps, not one in a step the run no longer
// does.
void leave_every_finishing_step();

// "SIGTERM", "SIGINT" or "SIGHUP" ("a stop signal" for another number).
const char* name_of(int signal_number);

// The stop signals, for a thread or a moment that must not take them
// (pthread_sigmask). Async-signal-safe.
sigset_t stop_signal_set();

// Starts a thread of the program's own (a watch, a saver, the console's
// writer) that never takes a stop signal, nor the backstop's alarm: they
// are for the main thread alone, as every other thread of the program
// (SDL's, the GL driver's) has the stop signals blocked, since a request
// taken there would run the run's handler beside one on the main thread.
// The thread starts with them blocked (a thread inherits its creator's
// mask), so that none comes in before it could block them itself; its
// creator's mask is put back at once, and a request that came meanwhile is
// taken then.
std::thread thread_without_stop_signals(std::function<void()> body);

// A place where a test may hold the run (see `set_pause_hook`); nothing
// happens there in the program.
void pause_point(const char* where);

// A box that waits for an answer runs in a process of its own (SDL forks
// one to show it on X). While a `BoxWait` lives, a stop signal ends that
// process, so that the call that shows the box returns and the run can end;
// once a signal was noted, a box's process ends as soon as it starts. One
// at a time, on the thread that shows the box.
class BoxWait {
public:
    BoxWait();
    ~BoxWait();
    BoxWait(const BoxWait&) = delete;
    BoxWait& operator=(const BoxWait&) = delete;
};

// In the box's process, right after the fork (async-signal-safe): gives the
// stop signals their default action there, and tells the run which process
// to end on a stop signal; ends the process at once when the run has
// already noted one.
void box_process_started();

// Tests: `hook` runs at every pause point and checkpoint, with its name,
// before the checkpoint looks at the signals (a driver holds the run there
// until it was sent one). nullptr for none.
void set_pause_hook(std::function<void(const char* where)> hook);

// Tests: forgets a noted signal, the ending steps and that the run ends by
// itself, and disarms the backstop.
void reset_for_tests();

}  // namespace stop_signals
}  // namespace platform
