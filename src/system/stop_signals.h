// The stop signals while the show loads: SIGTERM (a script's `timeout`, a
// shut-down) and SIGINT (Ctrl+C).
//
// SDL takes both and puts a request to quit on the window's queue, which the
// show's message loop reads. From the setup dialog's Run until the show
// starts nobody reads that queue for such a request (the loading screen
// drains it), so the signal would be lost and the whole show would play, or
// record. While a `NotedWhileLoading` lives the signals are noted here
// instead; the loading screen looks at every step, as it looks for Escape,
// and ends the run with `end_run_by`.
#pragma once

namespace stop_signals {

// Takes SIGTERM and SIGINT from the handlers they have (SDL's) for as long
// as it lives, and gives them back at its end. A signal the run was started
// to ignore (SIGINT in a background job) stays ignored. A signal noted and
// not acted on by then is raised again for the handler it goes back to, so
// the show's loop still gets its request. One at a time.
class NotedWhileLoading {
public:
    NotedWhileLoading();
    ~NotedWhileLoading();
    NotedWhileLoading(const NotedWhileLoading&) = delete;
    NotedWhileLoading& operator=(const NotedWhileLoading&) = delete;
};

// The first stop signal noted since the last NotedWhileLoading began; 0 for
// none.
int noted();

// Ends the run on a stop signal: finishes what the run is writing (the
// fatal layer's exit hooks: a recording's part, or no part when it holds no
// frame), then ends the process as the signal alone would have, so that
// whoever started it sees the signal's usual status (143 for SIGTERM, 130
// for SIGINT).
[[noreturn]] void end_run_by(int signal_number);

}  // namespace stop_signals
