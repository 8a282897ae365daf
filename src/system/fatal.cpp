#include "system/fatal.h"

#include <csignal>
#include <cstdlib>
#include <functional>
#include <vector>

#include <unistd.h>

#include "platform/console.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/pending_text.h"
#include "platform/stop_signals.h"

namespace fatal {
namespace {

Handler& handler() {
    static Handler h;
    return h;
}

std::function<void()>& window_restore_hook() {
    static std::function<void()> h;
    return h;
}

std::vector<std::function<void()>>& exit_hooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

}  // namespace

void run_exit_hooks() {
    // A box's process shares the run's open files: a hook run there would
    // finish a recording a second time, over the first.
    if (platform::is_box_process()) return;
    auto& hooks = exit_hooks();
    while (!hooks.empty()) {
        auto hook = std::move(hooks.back());
        hooks.pop_back();
        if (hook) hook();
    }
}

namespace {

// The console line of a failure, "ERROR: " + timestamp + " " + message.
std::string error_line(const std::string& message) {
    return "ERROR: " + platform::format_timestamp(platform::local_time_now()) + " " + message + "\n";
}

void print_line(const std::string& line) { platform::console::write(line); }

// The console line of a failure whose box waits for an answer. It is printed
// once the box is answered; but a run ended before that (a SIGTERM from a
// script's `timeout`, Ctrl+C, a hang-up, the backstop, its display gone)
// would end without saying why. So the line is composed before the box goes
// up, and whoever ends the run first while it still waits writes it: the
// ending by a stop signal or the backstop, or the ending for a lost display
// (from whichever thread met it). A caller that ends the process and finds
// another thread writing the line waits for it first.
platform::PendingText pending;

std::function<void()>& line_taken_hook() {
    static std::function<void()> hook;
    return hook;
}

// Async-signal-safe.
void write_pending_line() { pending.write(); }
// For an ending at once, from a signal handler: never waits for the console.
void write_pending_line_at_once() { pending.write(platform::ConsoleWait::Never); }

}  // namespace

std::string site_path(const char* file) {
    std::string path = file ? file : "";
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

void set_handler(Handler h) { handler() = std::move(h); }
void reset_handler() { handler() = nullptr; }

void set_window_restore_hook(std::function<void()> hook) { window_restore_hook() = std::move(hook); }

void add_exit_hook(std::function<void()> hook) {
    // What the hooks finish is finished too when a stop signal ends the run.
    platform::stop_signals::add_ending_step(run_exit_hooks);
    exit_hooks().push_back(std::move(hook));
}

void set_line_taken_hook(std::function<void()> hook) { line_taken_hook() = std::move(hook); }

void fail(const char* file, int line, const std::string& message) {
    Report report;
    report.caption = "Error in file " + site_path(file) + ":" + std::to_string(line);
    report.text = report.caption + "\n\n" + message;
    report.message = message;

    if (handler()) {
        handler()(report);
    } else {
        // Nothing returns to the step the failure came in (a recording's
        // close that failed): a stop request from here on comes in the
        // failure's own steps (its box, the exit), not in that one.
        platform::stop_signals::leave_every_finishing_step();
        if (window_restore_hook()) window_restore_hook()();
        // Nothing more is written once the run has failed: recordings are
        // finished now, so that they play whether or not anybody answers the
        // box.
        run_exit_hooks();
        // A stop signal while the box waits ends the run (the box's call
        // returns, platform/stop_signals.h) with the line printed first; so
        // does the backstop, should the box not go. The steps come before
        // the line they write, so that no ending finds the one without the
        // other.
        platform::stop_signals::add_ending_step(write_pending_line);
        platform::stop_signals::add_ending_step(write_pending_line_at_once, platform::stop_signals::AtOnce::Only);
        pending.hold(error_line(message));
        platform::show_message_box(report.caption, report.text, platform::MessageBoxKind::Plain);
        // Answered: the line comes now, timed now. Taken by another thread
        // (the display went away under the box): that thread prints it and
        // ends the process. One that ends it after this took the line waits
        // until it is printed.
        if (!pending.take())
            for (;;) pause();
        if (line_taken_hook()) line_taken_hook()();
        print_line(error_line(message));
        pending.mark_written();
    }
    run_exit_hooks();
    // A stop signal that came as the run ended (the hooks may take a
    // while) ends it by that signal, as one that came during the box does.
    platform::stop_signals::checkpoint("failure's end");
    std::exit(1);
}

void end_at_once(const std::string& message) {
    // In a box's process (its display went away) there is nothing to report
    // or finish: the run's process does both, and output from here would
    // repeat what the run's buffers held when the box was forked.
    if (platform::is_box_process()) _exit(1);
    // A box left waiting when the display went: what it said, why the run
    // failed, then why nobody answered.
    platform::write_text_of_the_waiting_box();
    write_pending_line();
    print_line(error_line(message));
    run_exit_hooks();
    // The exit handlers do not run: the console's wait is called here.
    platform::console::finish();
    _exit(1);
}

}  // namespace fatal
