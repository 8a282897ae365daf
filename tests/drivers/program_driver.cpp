// The real program (start-up, setup dialog, loading, show and shut-down of a
// real production), with what the e2e tests of the run's endings need and
// the program has no way to ask for:
//
//   program_driver <production id> [option ...]
//
//   --pause-at <place>      holds the run at the first pause point or
//                           checkpoint of that name (platform/stop_signals.h:
//                           "setup dialog closed", "soundtrack decode",
//                           "scene manager built", "recording progress" (the
//                           show recording, its first progress line printed),
//                           ...; "show loop": as the show's loop is about to
//                           draw its first frame), saying "Paused at
//                           <place>", until a stop signal is noted or SIGUSR1
//                           comes
//                           (given again, at another place too)
//   --pause-for <n>         the last pause asked for lasts until n stop
//                           requests were noted in all (or SIGUSR1 comes):
//                           the ones after the first come in that phase
//   --answer run|avi <WxH>  answers the setup dialog itself: Run, or Get
//                           avi, windowed at that size without vsync
//   --sync-client           acts as a sync-tracker client
//   --sync-port <n>         whose editor listens on that port of this machine
//   --sync-host <address>   or of that address (one of the loopback's that
//                           does not name this machine: a full-screen show)
//   --data-mode <n>         the data mode (2: archive write)
//   --console-to-a-gone-pipe
//                           standard output is a pipe whose reader has gone
//                           (the driver's own lines, below, still reach the
//                           console the run was started with)
//   --console-a-terminal    standard output is a pseudo-terminal, whose
//                           output the driver copies to the console the run
//                           was started with (as it does that of the pipe
//                           below)
//   --report-gaps <ms>      says where the run went longer than that between
//                           two checkpoints while loading
//   --hold-at <place> <s>   holds the run at that pause point, saying "Held
//                           at <place>", as a step that takes long on a
//                           slow disk ("recording's close"; "track file
//                           write", a sync track file's, the first one's):
//                           until that many seconds after a stop signal came
//                           (from the hold's start, if one came before; it
//                           says "Stop request noted at <place>" then),
//                           whatever else comes; given again, at another
//                           place too (a hold at a place that a thread of
//                           the run's own passes, the sync tracks' saver's,
//                           holds that thread alone)
//   --hold-until <place>    the last hold asked for lasts also until the run
//                           has come to that pause point or checkpoint (on
//                           another thread: "editor's save wait", where the
//                           shut-down waits for an editor's save under way)
//   --console-stops-at <place>
//                           standard output, from the start a pipe whose
//                           output the driver copies to the console the run
//                           was started with (or the terminal above), stops
//                           taking output there: the pipe's reader stops
//                           reading and the pipe is full (a pager left on its
//                           first page); the terminal's output is stopped as
//                           Ctrl+S stops it. A write to it waits for ever, or
//                           takes nothing (the driver's own lines still reach
//                           the console the run was started with)
//   --console-fills-at <place> <bytes>
//                           the terminal's reader (--console-a-terminal)
//                           stops reading there, and the terminal is filled
//                           to that level (drivers/terminal_fill.h), as a
//                           stalled ssh session leaves it (once the console
//                           stopped, or was filled, the driver says "At
//                           <place>" at every pause point and checkpoint the
//                           run passes)
//   --backstop <s>          the stop signals' backstop after that many
//                           seconds instead of the program's
//   --flock-fails           runs as on a file system that cannot lock (some
//                           network and FUSE mounts): flock fails with ENOLCK
//   --track-write-fails EIO|ENOSPC
//                           every write of a sync track file fails with that
//                           error, as on a mount gone bad or a full disk
//   --track-flush-slower <ms>
//                           every flush of a sync track file takes that much
//                           longer, as on a slow disk; the driver says
//                           "Track file flushes: <n>" as the run returns
//   --index-write-fails EIO|ENOSPC
//                           every write of a part's index fails with that
//                           error, as on a mount gone bad, or on a full file
//                           system whose cut frees nothing
//   --hold-box-process      a box's process forked once a stop request was
//                           noted (SDL forks a second one when a request
//                           ends the first) is held as it starts, before the
//                           program's fork hook, as a loaded machine holds a
//                           new process: it says "Box process held as it
//                           starts" and goes on once a stop signal is
//                           pending for it, or comes
//
// It says "The show runs" as the show's message loop starts, and as a stop
// signal ends the run by the program's own ending (not the backstop's, which
// skips it) "Ended by <signal> at <place>", the checkpoint that ended it.
// A hold lasts test_drivers::kHoldLimitSeconds at most: one that runs out
// says so ("Hold ran out: ...", drivers/holds.h) and lets the run go on.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console_stand_in.h"
#include "holds.h"
#include "index_write_fails.h"
#include "platform/avifile.h"
#include "platform/console.h"
#include "platform/file_lock.h"
#include "platform/stop_signals.h"
#include "program.h"
#include "system/setup_dialog.h"
#include "system/zemblasystem.h"
#include "util/data/data.h"
#include "util/music/music.h"
#include "util/music/sync.h"

namespace {

namespace stop_signals = platform::stop_signals;
using Clock = std::chrono::steady_clock;

volatile sig_atomic_t resumed = 0;
void resume(int) { resumed = 1; }

// Where the driver's own lines go: the run's console, in order with the
// run's lines (nullptr), or the console the run was started with, kept
// apart from the program's standard output when that is made a console
// that takes nothing (a test still sees where the run is held, and how it
// ended).
FILE* driver_console = nullptr;

// A line in one write: the run's threads may say theirs at once.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    const size_t size = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof line - 2);
    line[size] = '\n';
    if (!driver_console) return platform::console::write(std::string(line, size + 1));
    std::fwrite(line, 1, size + 1, driver_console);
    std::fflush(driver_console);
}

struct Hold {
    std::string place;
    int seconds = 0;
    std::string until;  // a place the run must have come to, too ("": none)
};

struct Pause {
    std::string place;
    int requests = 1;
};

enum class ConsoleKind { AsStarted, GonePipe, Pipe, Terminal };

struct Options {
    std::vector<Pause> pauses;
    std::vector<Hold> holds;
    ConsoleKind console = ConsoleKind::AsStarted;
    std::string console_stops_at;
    std::string console_fills_at;
    long console_fill_level = 0;
    unsigned backstop_seconds = stop_signals::kBackstopSeconds;
    std::string answer;  // "", "run" or "avi"
    int width = 0, height = 0;
    int report_gaps_ms = 0;
};

class DriverSteps : public SystemProgramSteps {
public:
    explicit DriverSteps(const Options& options) : options_(options) {}

    int show_setup_dialog() override {
        if (options_.answer.empty()) return SystemProgramSteps::show_setup_dialog();
        ZemblaSystem::width = options_.width;
        ZemblaSystem::height = options_.height;
        ZemblaSystem::fullscreen = 0;
        ZemblaSystem::vsync = 0;
        if (options_.answer == "avi") {
            ZemblaSystem::get_avi = true;
            return SetupDialogId::GetAvi;
        }
        return SetupDialogId::Run;
    }

    void run_message_loop() override {
        say("The show runs");
        // What comes to the window here reaches the scene manager after the
        // show's first frame, through the show's loop.
        stop_signals::pause_point("show loop");
        SystemProgramSteps::run_message_loop();
    }

private:
    Options options_;
};

// Waits until `done` says so, or the hold's time runs out: then says so, as
// the run goes on without what the test meant to send. False when it ran
// out.
template <typename Done>
bool hold_until(Done done, const char* what, const char* not_come) {
    const auto deadline = Clock::now() + std::chrono::seconds(test_drivers::kHoldLimitSeconds);
    while (!done()) {
        if (Clock::now() >= deadline) {
            say("%s%s for %d s, and %s; the run goes on", test_drivers::kHoldRanOut, what,
                test_drivers::kHoldLimitSeconds, not_come);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// What the pause hook keeps, from whichever thread of the run passes a
// pause point.
std::mutex places_mutex;

// Places held once already: a pause or hold holds at the first pass only.
bool first_time_at(const std::string& place, const char* kind) {
    static std::vector<std::string> passed;
    const std::lock_guard<std::mutex> lock(places_mutex);
    const std::string key = std::string(kind) + " " + place;
    if (std::find(passed.begin(), passed.end(), key) != passed.end()) return false;
    passed.push_back(key);
    return true;
}

// The pause points and checkpoints the run has come to.
std::set<std::string>& places_reached() {
    static std::set<std::string> places;
    return places;
}

void reached(const char* where) {
    const std::lock_guard<std::mutex> lock(places_mutex);
    places_reached().insert(where);
}

bool has_reached(const std::string& place) {
    const std::lock_guard<std::mutex> lock(places_mutex);
    return places_reached().count(place) != 0;
}

// Holds the run at a place asked for, once, until the stop requests asked
// for were noted or SIGUSR1 came (which lets one pause go).
void pause_there(const Pause& pause, const char* where) {
    if (pause.place != where || !first_time_at(pause.place, "pause")) return;
    say("Paused at %s", where);
    const int requests = pause.requests;
    hold_until([requests] { return stop_signals::requests() >= requests || resumed; },
               ("paused at " + pause.place).c_str(), "neither SIGUSR1 nor the stop signals came");
    resumed = 0;
}

// Holds the run at a place asked for, once, as a step that takes long: the
// time asked for after a stop signal, so that the signal finds the step
// going on however late the test sends it, and the backstop, were it armed,
// would end the run meanwhile.
void hold_there(const Hold& hold, const char* where) {
    if (hold.place != where || !first_time_at(hold.place, "hold")) return;
    say("Held at %s", where);
    if (!hold_until([] { return stop_signals::noted() != 0; }, (std::string("held at ") + where).c_str(),
                    "no stop signal came"))
        return;
    say("Stop request noted at %s", where);
    std::this_thread::sleep_for(std::chrono::seconds(hold.seconds));
    if (hold.until.empty()) return;
    const std::string until = hold.until;
    if (hold_until([&until] { return has_reached(until); }, (std::string("held at ") + where).c_str(),
                   ("the run did not come to " + until).c_str()))
        say("The run came to %s", until.c_str());
}

std::unique_ptr<test_drivers::ConsoleStandIn> console_stand_in;

// Standard output as asked, from the run's start.
void make_the_console(ConsoleKind kind) {
    if (kind == ConsoleKind::AsStarted) return;
    if (kind == ConsoleKind::GonePipe) {
        const int console = dup(STDOUT_FILENO);
        driver_console = console >= 0 ? fdopen(console, "w") : nullptr;
        int ends[2];
        if (!driver_console || pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) std::exit(2);
        close(ends[0]);
        close(ends[1]);
        return;
    }
    console_stand_in = std::make_unique<test_drivers::ConsoleStandIn>(
        kind == ConsoleKind::Terminal ? test_drivers::ConsoleStandIn::Kind::Terminal
                                      : test_drivers::ConsoleStandIn::Kind::Pipe);
    driver_console = console_stand_in->lines();
    if (!console_stand_in->ok()) {
        std::fputs("Could not make the console\n", stderr);
        std::exit(2);
    }
}

// The console stops taking output (or is filled), once the run's lines so
// far are on it; from then on the driver says where the run is, as the
// run's own lines no longer show it.
void stop_the_console(const Options& options, const char* where) {
    static bool stopped = false;
    if (stopped) say("At %s", where);
    const bool stops = options.console_stops_at == where, fills = options.console_fills_at == where;
    if (stopped || !(stops || fills)) return;
    stopped = true;
    // (After a stop request the run's lines no longer wait, and the wait
    // says so; they went to a console that takes output as they came.)
    platform::console::wait_until_written();
    const bool done = stops ? console_stand_in->stop() : console_stand_in->fill(options.console_fill_level);
    if (!done) {
        say("Could not stop the console");
        std::exit(2);
    }
    say(stops ? "The console stopped" : "The console was filled");
}

// The last pause point or checkpoint the run reached.
std::atomic<const char*> last_place{"the start"};

// The last of the ending's steps (added first): says that the program's own
// ending ran, and where.
void say_where_it_ended() {
    say("Ended by %s at %s", stop_signals::name_of(stop_signals::noted()), last_place.load());
}

// The archive's entries first used since the last call (what the run
// loaded in between), joined by blanks.
std::string entries_used_since_last_call() {
    static std::vector<bool> used;
    const auto& entries = DataFile::entries();
    used.resize(entries.size(), false);
    std::string names;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]->used || used[i]) continue;
        used[i] = true;
        names += " " + entries[i]->name;
    }
    return names;
}

// Says where the run went longer than `limit_ms` between two checkpoints
// (how long a stop signal could wait there), and what it loaded meanwhile.
void report_gap(int limit_ms, const char* where) {
    static Clock::time_point last = Clock::now();
    static std::string last_place = "the start";
    const auto now = Clock::now();
    const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
    const std::string loaded = entries_used_since_last_call();
    if (ms > limit_ms)
        std::fprintf(stderr, "Gap of %ld ms from %s to %s, loading%s\n", ms, last_place.c_str(), where,
                     loaded.empty() ? " nothing" : loaded.c_str());
    last = now;
    last_place = where;
}

// In a box's process, right after the fork, before the program's own fork
// hook (registered later, so run later): system calls only. Without that
// hook blocking them, a stop signal runs the run's handler here.
std::string box_hold_ran_out;  // composed before any fork

void hold_a_box_process_as_it_starts() {
    if (stop_signals::noted() == 0) return;
    const char held[] = "Box process held as it starts\n";
    if (write(STDOUT_FILENO, held, sizeof held - 1) < 0) return;
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        sigset_t pending;
        sigpending(&pending);
        for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
            if (sigismember(&pending, signal_number)) return;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= test_drivers::kHoldLimitSeconds) {
            if (write(STDOUT_FILENO, box_hold_ran_out.data(), box_hold_ran_out.size()) < 0) return;
            return;
        }
        const timespec pause_1ms{0, 1000000};
        nanosleep(&pause_1ms, nullptr);
    }
}

int track_write_error = 0;

ssize_t failing_track_write(int, const void*, size_t) {
    errno = track_write_error;
    return -1;
}

int flush_slower_ms = 0;
std::atomic<int> track_flushes{0};

int slow_track_flush(int fd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(flush_slower_ms));
    ++track_flushes;
    return ::fsync(fd);
}

int failing_flock(int, int) {
    errno = ENOLCK;
    return -1;
}

[[noreturn]] void usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s <production id> [--pause-at <place>] [--answer run|avi <WxH>] [--sync-client]\n"
                 "       [--sync-port <n>] [--sync-host <address>] [--data-mode <n>] [--console-to-a-gone-pipe] [--report-gaps <ms>]\n"
                 "       [--hold-at <place> <seconds>] [--backstop <seconds>] [--flock-fails]\n"
                 "       [--track-write-fails EIO|ENOSPC] [--index-write-fails EIO|ENOSPC] [--pause-for <n>]\n"
                 "       [--console-stops-at <place>] [--console-a-terminal] [--console-fills-at <place> <bytes>]\n"
                 "       [--hold-box-process] [--hold-until <place>] [--track-flush-slower <ms>]\n",
                 program);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage(argv[0]);
    ZemblaSystem::production = std::atoi(argv[1]);
    Options options;
    SyncFileCalls track_file_calls = {};
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--pause-at" && i + 1 < argc) {
            options.pauses.push_back({argv[++i]});
        } else if (option == "--answer" && i + 2 < argc) {
            options.answer = argv[++i];
            if ((options.answer != "run" && options.answer != "avi") ||
                std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2)
                usage(argv[0]);
        } else if (option == "--sync-client") {
            ZemblaSystem::sync_client = 1;
        } else if (option == "--sync-port" && i + 1 < argc) {
            Music::sync_port = std::atoi(argv[++i]);
        } else if (option == "--sync-host" && i + 1 < argc) {
            std::snprintf(ZemblaSystem::sync_host, sizeof ZemblaSystem::sync_host, "%s", argv[++i]);
        } else if (option == "--data-mode" && i + 1 < argc) {
            ZemblaSystem::data_mode = std::atoi(argv[++i]);
        } else if (option == "--console-to-a-gone-pipe") {
            options.console = ConsoleKind::GonePipe;
        } else if (option == "--console-a-terminal") {
            options.console = ConsoleKind::Terminal;
        } else if (option == "--report-gaps" && i + 1 < argc) {
            options.report_gaps_ms = std::atoi(argv[++i]);
        } else if (option == "--pause-for" && i + 1 < argc && !options.pauses.empty()) {
            options.pauses.back().requests = std::atoi(argv[++i]);
        } else if (option == "--console-stops-at" && i + 1 < argc) {
            options.console_stops_at = argv[++i];
        } else if (option == "--console-fills-at" && i + 2 < argc) {
            options.console_fills_at = argv[++i];
            options.console_fill_level = std::atol(argv[++i]);
        } else if (option == "--hold-at" && i + 2 < argc) {
            const std::string place = argv[++i];
            options.holds.push_back({place, std::atoi(argv[++i]), ""});
        } else if (option == "--hold-until" && i + 1 < argc && !options.holds.empty()) {
            options.holds.back().until = argv[++i];
        } else if (option == "--backstop" && i + 1 < argc) {
            options.backstop_seconds = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (option == "--track-write-fails" && i + 1 < argc) {
            const std::string error = argv[++i];
            if (error != "EIO" && error != "ENOSPC") usage(argv[0]);
            track_write_error = error == "EIO" ? EIO : ENOSPC;
            track_file_calls.write = failing_track_write;
        } else if (option == "--track-flush-slower" && i + 1 < argc) {
            flush_slower_ms = std::atoi(argv[++i]);
            track_file_calls.sync = slow_track_flush;
        } else if (option == "--flock-fails") {
            platform::FileLock::set_lock_call(failing_flock);
        } else if (option == "--hold-box-process") {
            box_hold_ran_out = std::string(test_drivers::kHoldRanOut) + "held a box's process as it started for " +
                               std::to_string(test_drivers::kHoldLimitSeconds) +
                               " s, and no stop signal came; the run goes on\n";
            pthread_atfork(nullptr, nullptr, hold_a_box_process_as_it_starts);
        } else if (option == "--index-write-fails" && i + 1 < argc) {
            const std::string error = argv[++i];
            if (error != "EIO" && error != "ENOSPC") usage(argv[0]);
            test_drivers::index_write_error = error == "EIO" ? EIO : ENOSPC;
            platform::AviFile::set_write_call(test_drivers::failing_index_write);
        } else {
            usage(argv[0]);
        }
    }
    SyncDevice::set_file_calls(track_file_calls);
    if (!options.console_fills_at.empty() && options.console != ConsoleKind::Terminal) usage(argv[0]);
    if ((!options.console_stops_at.empty() || !options.console_fills_at.empty()) &&
        options.console == ConsoleKind::AsStarted)
        options.console = ConsoleKind::Pipe;
    // The console as asked, before the program takes the signals (on its
    // first line), which opens the console's description of its own.
    make_the_console(options.console);
    stop_signals::take(options.backstop_seconds);
    stop_signals::add_ending_step(say_where_it_ended);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGUSR1, resume);
    stop_signals::set_pause_hook([options](const char* where) {
        last_place = where;
        reached(where);
        if (options.report_gaps_ms > 0) report_gap(options.report_gaps_ms, where);
        for (const Pause& pause : options.pauses) pause_there(pause, where);
        stop_the_console(options, where);
        for (const Hold& hold : options.holds) hold_there(hold, where);
    });
    DriverSteps steps(options);
    const int status = run_program(steps);
    if (flush_slower_ms > 0) say("Track file flushes: %d", track_flushes.load());
    return status;
}
