#include "support/e2e_display.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "drivers/holds.h"
#include "support/test_support.h"

namespace test_support {

using Clock = std::chrono::steady_clock;

// --- processes -------------------------------------------------------------------------

namespace {

// How long a process may take to end after SIGTERM before it gets SIGKILL.
constexpr double kGraceSeconds = 3.0;

Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

namespace {

// How long a watched program has to end once told to, before SIGKILL.
constexpr double kKillAfterSeconds = 5.0;

timespec timespec_of(double seconds) {
    if (seconds < 0) seconds = 0;
    timespec t;
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
    return t;
}

double monotonic_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

sigset_t no_signals() {
    sigset_t none;
    sigemptyset(&none);
    return none;
}

// What a watcher waits for: its program's end and the termination signals.
sigset_t watched_signals() {
    sigset_t wanted = no_signals();
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&wanted, sig);
    return wanted;
}

// Ends the watcher as its program ended: with its status, or by its signal.
[[noreturn]] void end_as(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);  // the program's core, if any, is written
        signal(sig, SIG_DFL);
        sigset_t just;
        sigemptyset(&just);
        sigaddset(&just, sig);
        sigprocmask(SIG_UNBLOCK, &just, nullptr);
        kill(getpid(), sig);
        _exit(128 + sig);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// The group leader of a program with a deadline: it starts the program, ends
// the group (SIGTERM, SIGKILL kKillAfterSeconds later) when the deadline
// passes or when it is told to end, and ends as the program did (124 when
// the deadline ended it, as `timeout` says it). Told to end means a
// termination signal: from the test's ending of the group, or the parent-death
// signal when the test process dies. The signals are blocked before anything
// is started and taken with sigtimedwait, so none is lost however the
// processes are scheduled. (`timeout` of coreutils 9.1 leaves its program
// running when the signal comes between its fork and the moment it notes
// the child's pid: on two busy cores a test killed right after its program
// had started left the program and its children behind.)
// Runs in the child of a fork: system calls only.
[[noreturn]] void watch(char* const* argv, double seconds) {
    signal(SIGCHLD, SIG_DFL);  // never left to be reaped by nobody
    const pid_t program = fork();
    if (program < 0) _exit(127);
    if (program == 0) {
        const sigset_t none = no_signals();
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp(argv[0], argv);
        _exit(127);
    }
    const sigset_t wanted = watched_signals();
    double kill_at = monotonic_seconds() + seconds;
    bool told = false, timed_out = false;
    for (;;) {
        const timespec left = timespec_of(kill_at - monotonic_seconds());
        const int sig = sigtimedwait(&wanted, nullptr, &left);
        int status = 0;
        if (waitpid(program, &status, WNOHANG) == program) {
            if (timed_out) _exit(124);
            end_as(status);
        }
        if (sig == SIGCHLD || (sig < 0 && errno == EINTR)) continue;
        if (told) {
            // The grace is over (a further termination signal changes nothing).
            if (sig < 0) kill(0, SIGKILL);
            continue;
        }
        // The first termination signal, or the deadline: the whole group is
        // told to end, the watcher included (it has the signal blocked).
        told = true;
        timed_out = sig < 0;
        kill(0, timed_out ? SIGTERM : sig);
        kill(0, SIGCONT);  // a stopped group hears it only once it goes on
        kill_at = monotonic_seconds() + kKillAfterSeconds;
    }
}

}  // namespace

ProcessGroup::ProcessGroup(const std::vector<std::string>& argv, const std::function<bool()>& in_child,
                           double deadline_seconds) {
    // Orphans of the group (a process whose parent ended first) come to this
    // process rather than to init, so that `end` reaps them too.
    static const bool adopting = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)adopting;
    // Everything the child needs is prepared before the fork.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(&word[0]);
    args.push_back(nullptr);
    const pid_t parent = getpid();

    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        // The process starts with the default action of every signal a test
        // sends it, as from a shell's prompt, whatever the test process was
        // started with: a background job ignores SIGINT, nohup SIGHUP, and
        // an ignored signal stays ignored through exec.
        for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGUSR1}) signal(sig, SIG_DFL);
        // The process starts with no signal blocked, whatever the test
        // process blocks; a watcher holds its signals from here on and takes
        // them as they come.
        const sigset_t held = deadline_seconds > 0 ? watched_signals() : no_signals();
        sigprocmask(SIG_SETMASK, &held, nullptr);
        // Should the test process die without ending the group, the child
        // hears of it (a watcher passes it on to the whole group).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        if (in_child && !in_child()) _exit(127);
        if (deadline_seconds > 0) watch(args.data(), deadline_seconds);
        execvp(args[0], args.data());
        _exit(127);
    }
    // Set from both sides: whichever runs first, the group exists before
    // anything could signal it.
    if (pid_ > 0) setpgid(pid_, pid_);
}

ProcessGroup::~ProcessGroup() { end(); }

bool ProcessGroup::running() {
    if (pid_ <= 0 || finished_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) finish(status);
    return !finished_;
}

int ProcessGroup::wait(double seconds) {
    auto deadline = after(seconds);
    while (running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return finished_ ? status_ : -1;
}

void ProcessGroup::end() {
    if (pid_ <= 0 || ended_) return;
    ended_ = true;
    if (running()) {
        kill(-pid_, SIGTERM);
        kill(-pid_, SIGCONT);  // a stopped group hears the SIGTERM only once it goes on
        wait(kGraceSeconds);
    }
    // Whatever of the group is left, the process itself or what it started.
    kill(-pid_, SIGKILL);
    int status = 0;
    if (!finished_ && waitpid(pid_, &status, 0) == pid_) finish(status);
    while (waitpid(-pid_, nullptr, 0) > 0) {
    }
}

void ProcessGroup::finish(int status) {
    finished_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

CommandResult run_command(const std::string& command, double seconds) {
    CommandResult result{-1, ""};
    int fds[2];
    if (pipe(fds) != 0) return result;
    ProcessGroup shell({"/bin/sh", "-c", command}, [&] {
        close(fds[0]);
        return dup2(fds[1], 1) == 1;
    });
    close(fds[1]);
    auto deadline = after(seconds);
    pollfd out{fds[0], POLLIN, 0};
    char buffer[4096];
    while (Clock::now() < deadline) {
        if (poll(&out, 1, 100) <= 0) continue;
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    result.status = shell.wait(left > 0 ? left : 0);
    return result;
}

std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// --- the display -----------------------------------------------------------------------

VirtualDisplay::VirtualDisplay(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = std::make_unique<ProcessGroup>(
        // -noreset: a server that resets as its last client leaves drops a
        // client connecting meanwhile (the program, xdotool, import).
        std::vector<std::string>{"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten",
                                 "tcp", "-wr", "-noreset"},
        [&] {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            return true;
        });
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() = default;

CommandResult VirtualDisplay::x(const std::string& command) const {
    return run_command("DISPLAY=" + name_ + " " + command + " 2>/dev/null", 20);
}

// --- the program -----------------------------------------------------------------------

namespace {

std::vector<std::string> command_of(const ProgramRun::Options& options) {
    std::vector<std::string> words = {options.program};
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    return words;
}

// The signals whose default action dumps core (signal(7)).
bool dumps_core(int signal_number) {
    for (int s : {SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS, SIGXCPU, SIGXFSZ})
        if (s == signal_number) return true;
    return false;
}

// The newest core file in `folder` ("core", or "core.<pid>" with the
// kernel's core_uses_pid) written since `since`; "" when there is none.
std::string core_file_in(const std::string& folder, std::time_t since) {
    std::string newest;
    std::time_t newest_time = since;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != "core" && name.rfind("core.", 0) != 0) continue;
        struct stat st {};
        if (stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_mtime < newest_time) continue;
        newest = it->path().string();
        newest_time = st.st_mtime;
    }
    return newest;
}

}  // namespace

ProgramRun::ProgramRun(const Options& options)
    : program_(options.program),
      working_dir_(options.working_dir),
      output_file_(options.output_file),
      started_(std::time(nullptr)),
      process_(command_of(options), [&options] {
          if (chdir(options.working_dir.c_str()) != 0) return false;
          // A crash leaves its core file in the working folder, where
          // output() reads its backtrace (the soft limit is often 0). The
          // kernel never writes a core over a file that exists.
          rlimit core{};
          if (getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur != core.rlim_max) {
              core.rlim_cur = core.rlim_max;
              setrlimit(RLIMIT_CORE, &core);
          }
          int out = open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          dup2(out, 1);
          dup2(out, 2);
          if (options.display)
              setenv("DISPLAY", options.display->name().c_str(), 1);
          else
              unsetenv("DISPLAY");
          unsetenv("WAYLAND_DISPLAY");
          for (const auto& variable : options.environment)
              setenv(variable.first.c_str(), variable.second.c_str(), 1);
          return true;
      }, options.timeout_seconds) {}

ProgramRun::~ProgramRun() {
    // A test driver's hold that ran out (drivers/holds.h) let the run go on
    // as though the test had acted in it: whatever else the test saw, it
    // fails on the driver's line. One check here for every test that holds
    // a run.
    process_.end();
    const std::string text = read_file(output_file_);
    std::string ran_out;
    for (size_t at = text.find(test_drivers::kHoldRanOut); at != std::string::npos;
         at = text.find(test_drivers::kHoldRanOut, at + 1)) {
        if (at == 0 || text[at - 1] == '\n') ran_out += text.substr(at, text.find('\n', at) - at) + "\n";
    }
    if (!ran_out.empty()) ADD_FAILURE() << ran_out << "in the output of " << program_ << ":\n" << text;
}

bool ProgramRun::wait_for_line(const std::string& line, double seconds) {
    return wait_until([&] { return ("\n" + output()).find("\n" + line + "\n") != std::string::npos; }, seconds);
}

bool ProgramRun::wait_for_text(const std::string& text, double seconds) {
    return wait_until([&] { return output().find(text) != std::string::npos; }, seconds);
}

bool ProgramRun::wait_until(const std::function<bool()>& said, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!said() && running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return said();
}

std::string ProgramRun::output() {
    std::string text = read_file(output_file_);
    const int status = process_.running() ? -1 : process_.wait(0);
    if (status <= 128 || !dumps_core(status - 128)) return text;
    if (!crash_read_) {
        crash_read_ = true;
        const std::string core = core_file_in(working_dir_, started_);
        if (core.empty()) {
            crash_report_ = "\nNo core file of the crash in " + working_dir_ + " (/proc/sys/kernel/core_pattern: " +
                            read_file("/proc/sys/kernel/core_pattern") + ")\n";
        } else {
            const CommandResult gdb = run_command(
                "{ gdb -batch -nx -ex 'thread apply all bt 40' " + shell_quoted(program_) + " " + shell_quoted(core) +
                    "; } 2>&1 | grep -v '^\\[New LWP'",
                180);
            crash_report_ = "\nBacktrace of the crash, from " + core + ":\n" + gdb.output;
        }
    }
    return text + crash_report_;
}

pid_t ProgramRun::program_pid() const {
    const std::string pid = std::to_string(process_.pid());
    return static_cast<pid_t>(std::atoi(read_file("/proc/" + pid + "/task/" + pid + "/children").c_str()));
}

bool ProgramRun::signal_program(int signal) {
    const pid_t program = program_pid();
    // (0 would signal the test's own process group.)
    return program > 0 && kill(program, signal) == 0;
}

std::vector<pid_t> ProgramRun::signal_program_and_its_children(int signal) {
    const pid_t program = program_pid();
    if (program <= 0) return {};
    // All of them found first: once the program has taken the signal, it
    // may be gone with the list of its children.
    std::vector<pid_t> group = {program};
    std::error_code ec;
    const std::string tasks = "/proc/" + std::to_string(program) + "/task";
    for (std::filesystem::directory_iterator it(tasks, ec), end; !ec && it != end; it.increment(ec)) {
        std::istringstream children(read_file(it->path().string() + "/children"));
        for (pid_t child = 0; children >> child;) group.push_back(child);
    }
    std::vector<pid_t> reached;
    for (pid_t process : group)
        if (kill(process, signal) == 0) reached.push_back(process);
    return reached;
}

// --- windows ---------------------------------------------------------------------------

std::vector<std::string> windows_named(const VirtualDisplay& display, const std::string& title) {
    CommandResult found = display.x("xdotool search --name '^" + title + "$'");
    std::vector<std::string> ids;
    std::istringstream lines(found.output);
    std::string id;
    while (lines >> id) ids.push_back(id);
    return ids;
}

std::vector<Window> visible_windows(const VirtualDisplay& display) {
    CommandResult found = display.x(
        "sh -c 'for w in $(xdotool search --onlyvisible --maxdepth 1 \"\"); do "
        "printf \"%s %s\\n\" $w \"$(xdotool getwindowname $w)\"; done'");
    std::vector<Window> windows;
    std::istringstream lines(found.output);
    std::string line;
    while (std::getline(lines, line)) {
        size_t blank = line.find(' ');
        if (blank != std::string::npos) windows.push_back({line.substr(0, blank), line.substr(blank + 1)});
    }
    return windows;
}

Geometry geometry_of(const VirtualDisplay& display, const std::string& id) {
    Geometry g;
    const CommandResult asked = display.x("xdotool getwindowgeometry --shell " + id);
    std::istringstream lines(asked.output);
    std::string line;
    int figures = 0;
    while (std::getline(lines, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        int value = std::atoi(line.c_str() + eq + 1);
        int* figure = key == "X" ? &g.x : key == "Y" ? &g.y : key == "WIDTH" ? &g.width : key == "HEIGHT" ? &g.height : nullptr;
        if (figure) {
            *figure = value;
            ++figures;
        }
    }
    g.read = asked.status == 0 && figures == 4;
    return g;
}

std::string wait_for_window(const VirtualDisplay& display, const std::string& title,
                            const std::function<bool(const Geometry&)>& wanted, double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        for (const std::string& id : windows_named(display, title)) {
            const Geometry g = geometry_of(display, id);
            if (g.read && wanted(g)) return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

// --- screenshots -----------------------------------------------------------------------

int Screenshot::colours_in(const Geometry& g, int cap) const {
    std::vector<unsigned> seen;
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x) {
            const unsigned char* p = at(x, y);
            unsigned c = (p[0] << 16) | (p[1] << 8) | p[2];
            bool known = false;
            for (unsigned s : seen) known = known || s == c;
            if (!known) seen.push_back(c);
            if (static_cast<int>(seen.size()) >= cap) return cap;
        }
    return static_cast<int>(seen.size());
}

double Screenshot::share_of_white() const {
    size_t white = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] == 255 && rgb[i + 1] == 255 && rgb[i + 2] == 255) ++white;
    return rgb.empty() ? 1.0 : static_cast<double>(white) / (rgb.size() / 3);
}

Screenshot take_screenshot(const VirtualDisplay& display, const std::string& file) {
    Screenshot shot;
    if (display.x("import -window root '" + file + "'").status != 0) return shot;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return shot;
    image.format = PNG_FORMAT_RGB;
    shot.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, shot.rgb.data(), 0, nullptr)) {
        shot.rgb.clear();
        return shot;
    }
    shot.width = static_cast<int>(image.width);
    shot.height = static_cast<int>(image.height);
    return shot;
}

Screenshot wait_for_screen(const VirtualDisplay& display, const std::function<bool(const Screenshot&)>& wanted,
                           double seconds, const std::string& file) {
    const auto deadline = after(seconds);
    Screenshot shot;
    do {
        shot = take_screenshot(display, file);
    } while (!wanted(shot) && Clock::now() < deadline);
    return shot;
}

std::string screenshot_path(const std::string& fallback_dir, const std::string& name) {
    const std::string keep = screenshot_folder();
    return (keep.empty() ? fallback_dir : keep) + "/" + name;
}

bool is_dialog(const Geometry& g) { return g.width == 270 && g.height == 150; }

bool is_full_screen(const Geometry& g) {
    return g.x == 0 && g.y == 0 && g.width == VirtualDisplay::kWidth && g.height == VirtualDisplay::kHeight;
}

void press_keys(const VirtualDisplay& display, const std::string& window, const std::string& keys) {
    display.x("xdotool windowfocus --sync " + window + " key " + keys);
}

int escape_until_ended(const VirtualDisplay& display, ProgramRun& run, const std::string& window, double seconds) {
    const Clock::time_point deadline = after(seconds);
    for (;;) {
        press_keys(display, window, "Escape");
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        const int status = run.wait(std::max(0.0, std::min(10.0, left)));
        if (status != -1 || Clock::now() >= deadline) return status;
    }
}

bool press_until(const VirtualDisplay& display, ProgramRun& run, const std::string& window, const std::string& keys,
                 const std::function<bool(double seconds)>& took, double seconds) {
    const Clock::time_point deadline = after(seconds);
    for (;;) {
        press_keys(display, window, keys);
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (took(std::max(0.0, std::min(3.0, left)))) return true;
        if (!run.running() || Clock::now() >= deadline) return false;
    }
}

// The screen once the dialog has drawn itself (a window is mapped before its
// first frame is presented); the last try when it never does.
Screenshot screenshot_of_dialog(const VirtualDisplay& display, const Geometry& dialog, const std::string& file,
                                double seconds) {
    const Clock::time_point deadline = after(seconds);
    Screenshot shot = take_screenshot(display, file);
    while (Clock::now() < deadline &&
           (!shot.holds(dialog) || shot.colours_in(dialog) < 8)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shot = take_screenshot(display, file);
    }
    return shot;
}

void expect_dialog_on_screen(const Screenshot& shot, const Geometry& dialog) {
    ASSERT_EQ(shot.width, VirtualDisplay::kWidth);
    ASSERT_EQ(shot.height, VirtualDisplay::kHeight);
    // A light dialog face with labels, lists and buttons on it, on the white
    // root window.
    const unsigned char* face = shot.at(dialog.x + 2, dialog.y + 2);
    EXPECT_EQ(face[0], face[1]);
    EXPECT_GT(face[0], 200);
    EXPECT_LT(face[0], 255);
    EXPECT_GE(shot.colours_in(dialog), 8);
    const unsigned char* root = shot.at(5, 5);
    EXPECT_EQ(root[0] + root[1] + root[2], 3 * 255);
}

}  // namespace test_support
