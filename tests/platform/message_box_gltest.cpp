// A real message box on the display: SDL shows it in a process forked from
// the program, and no thread of ours may run at that moment (the child
// inherits whatever lock such a thread held, the allocator's or Xlib's, and
// waits on it for ever: under the sanitizers every fatal error's box hung).
// Nor may the box's process run the program's exit handlers. Without a
// window manager the box still gets the keyboard, so that Return answers it.
#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "platform/box_focus.h"
#include "platform/message_box.h"
#include "platform/stop_signals.h"
#include "support/e2e_display.h"
#include "support/test_support.h"

// Last: its macros (None, Success, ...) would meet the names above.
#include <X11/Xlib.h>

namespace {

std::atomic<bool> counting{false};
std::atomic<int> threads_at_fork{-1};

int threads_now() {
    int n = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) n += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return n;
}

void before_fork() {
    if (counting) threads_at_fork = threads_now();
}

// Where an exit handler run in the box's process leaves its mark.
std::string& box_exit_mark() {
    static std::string path;
    return path;
}

void mark_exit_in_box_process() {
    if (!platform::is_box_process()) return;
    if (FILE* mark = std::fopen(box_exit_mark().c_str(), "w")) std::fclose(mark);
}

// The shell loop that answers the box titled `title` (no quote in it) on
// the current display: presses Return while the box has the keyboard focus,
// until the box is gone (a press that reaches the box before it listens is
// lost; a user would press again); with `geometry_file`, first writes there
// the box's place and size as xdotool's --shell output gives them. Should the
// box never get the focus, ends the box's connection (so the test ends) and
// says so by its status: 3 when it never had the focus, 4 when Return did
// not answer it. The box is found by the name each window reads (xdotool's
// search by name passes over the title of SDL's box).
std::vector<std::string> answer_the_box(const std::string& title, const std::string& geometry_file = "") {
    const std::string box = "for w in $(xdotool search --onlyvisible --maxdepth 1 '' 2>/dev/null); do"
                            "  [ \"$(xdotool getwindowname $w 2>/dev/null)\" = '" + title + "' ] && echo $w;"
                            "done";
    const std::string measure =
        geometry_file.empty()
            ? ""
            : "  if [ ! -s '" + geometry_file + "' ]; then"
              "    for w in $(" + box + "); do xdotool getwindowgeometry --shell $w > '" + geometry_file + "'; done;"
              "  fi;";
    return {"sh", "-c",
            "focused=;"
            "for i in $(seq 300); do" +
                measure +
                "  if [ \"$(xdotool getwindowfocus getwindowname 2>/dev/null)\" = '" + title + "' ]" +
                (geometry_file.empty() ? "" : " && [ -s '" + geometry_file + "' ]") +
                "; then focused=1; xdotool key Return; fi;"
                "  [ -n \"$focused\" ] && [ -z \"$(" + box + ")\" ] && exit 0;"
                "  sleep 0.1;"
                "done;"
                "for w in $(" + box + "); do xdotool windowkill $w; done;"
                "[ -n \"$focused\" ] && exit 4;"
                "exit 3"};
}

// Points DISPLAY at `display` for as long as it lives.
class OnTheDisplay {
public:
    explicit OnTheDisplay(const test_support::VirtualDisplay& display) : shared_(std::getenv("DISPLAY")) {
        setenv("DISPLAY", display.name().c_str(), 1);
    }
    ~OnTheDisplay() { setenv("DISPLAY", shared_.c_str(), 1); }
    OnTheDisplay(const OnTheDisplay&) = delete;
    OnTheDisplay& operator=(const OnTheDisplay&) = delete;

private:
    std::string shared_;
};

TEST(MessageBoxOnTheDisplay, IsForkedWithNoThreadOfOursAndTakesTheKeyboard) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the gl tests run on a display";
    static const int installed = pthread_atfork(before_fork, nullptr, nullptr);
    ASSERT_EQ(installed, 0);
    // The program's exit handlers (SDL_Quit, the sanitizers' checks) belong
    // to the program: the box's process ends without them.
    test_support::TempDir dir;
    box_exit_mark() = dir.file("exit-handler-ran-in-the-box");
    std::atexit(mark_exit_in_box_process);
    const std::string title = "Box under test";
    // On a display of its own: the windows of the tests that share the test
    // run's display take the keyboard focus as they come.
    test_support::VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const OnTheDisplay on_it(display);
    test_support::ProcessGroup answer(answer_the_box(title));
    ASSERT_TRUE(answer.started());

    platform::set_message_box_handler(nullptr);
    const int threads_before = threads_now();
    counting = true;
    const platform::MessageBoxAnswer answered =
        platform::show_message_box(title, "Return answers this box.", platform::MessageBoxKind::Plain);
    counting = false;
    platform::set_message_box_handler(test_support::record_box);  // as every other test expects

    EXPECT_EQ(answered, platform::MessageBoxAnswer::Ok);
    EXPECT_EQ(answer.wait(30), 0) << "3: the box did not get the keyboard focus; 4: Return did not answer it";
    ASSERT_NE(threads_at_fork.load(), -1) << "the box was not shown in a process of its own";
    EXPECT_EQ(threads_at_fork.load(), threads_before) << "a thread of ours ran while the box's process was forked";
    EXPECT_FALSE(platform::is_box_process());
    EXPECT_FALSE(std::filesystem::exists(box_exit_mark())) << "the box's process ran the program's exit handlers";
}

std::set<std::string> tasks_now() {
    std::set<std::string> tasks;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') tasks.insert(entry->d_name);
        closedir(dir);
    }
    return tasks;
}

// The signals a thread of this process blocks, as the kernel shows them.
uint64_t blocked_signals(const std::string& task) {
    std::ifstream status("/proc/self/task/" + task + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    ADD_FAILURE() << "no signal mask for thread " << task;
    return 0;
}

uint64_t bit_of(int signal_number) { return uint64_t{1} << (signal_number - 1); }

// The watch that gives a box the keyboard runs on a thread of its own while
// the box waits: a stop request taken there ran the run's handler beside one
// on the main thread, two requests at once. It blocks the stop signals, as
// every other thread of the program does, and leaves its creator's mask as
// it was. (The mask is read once the watch has found its window: a thread
// just created may still have the mask that the thread library starts it
// with.)
TEST(MessageBoxOnTheDisplay, TheFocusWatchTakesNoStopSignal) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the gl tests run on a display";
    test_support::VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const OnTheDisplay on_it(display);
    const std::string title = "Window the watch finds";
    Display* x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(x, nullptr);
    const ::Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 100, 100, 0, 0, 0);
    XStoreName(x, window, title.c_str());
    XMapWindow(x, window);
    XSync(x, False);

    const std::string self = std::to_string(gettid());
    const uint64_t mask_before = blocked_signals(self);
    const std::set<std::string> before = tasks_now();
    {
        platform::FocusBoxWhenShown watch(title);
        watch.start();
        std::vector<std::string> started;
        for (const std::string& task : tasks_now())
            if (!before.count(task)) started.push_back(task);
        ASSERT_EQ(started.size(), 1u) << "the watch's thread is not there";
        EXPECT_EQ(blocked_signals(self), mask_before) << "the caller's mask was not put back";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!watch.focused() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(watch.focused()) << "the watch did not find its window";
        const uint64_t stop = bit_of(SIGTERM) | bit_of(SIGINT) | bit_of(SIGHUP);
        EXPECT_EQ(blocked_signals(started[0]) & stop, stop) << std::hex << blocked_signals(started[0]);
    }
    XDestroyWindow(x, window);
    XCloseDisplay(x);
}

// Every box the program shows fits a 1280x720 display: SDL's box is as
// wide as the longest line of its text and as tall as its lines, and sits
// in the middle of the screen. A recording refused on a file system without
// locks made a box 1927 pixels wide, placed at x = -323, its start and its
// remedy off the screen; a shader's compile log one 10387 pixels tall.
TEST(MessageBoxOnTheDisplay, EveryBoxFitsTheDisplay) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the gl tests run on a display";
    std::string compile_log = "--- Fragment shader compile failed, log:\n";
    for (int line = 1; line <= 400; ++line)
        compile_log += " 0:" + std::to_string(line) + "(12): error: `colour' undeclared\n";
    const struct {
        const char* what;
        std::string text;
    } boxes[] = {
        {"a recording refused without a lock",
         "Error in file src\\scenes.cpp:196\n\nFailed to open video file Wembrel - tidewell.avi "
         "(/home/someone/zembla/build/run/tidewell/Wembrel - tidewell.01.avi: another recording's part, left where "
         "it is: the file system cannot lock /home/someone/zembla/build/run/tidewell/.Wembrel - tidewell.avi.lock "
         "(No locks available), so that recording may still be writing it; move or remove it to record)"},
        {"the archive missing",
         "Error in file src\\util\\data\\archive.cpp:164\n\nFailed to open data file data.tlx for reading.\n"
         "It was looked for in /home/someone/zembla/build-sync/run/tidewell (No such file or directory); the "
         "program reads it from the folder it is started in."},
        {"a shader's compile log", compile_log},
    };
    test_support::VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const OnTheDisplay on_it(display);
    platform::set_message_box_handler(nullptr);
    int number = 0;
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.what);
        const std::string title = "Box under test " + std::to_string(++number);
        test_support::TempDir dir;
        const std::string geometry = dir.file("geometry");
        test_support::ProcessGroup answer(answer_the_box(title, geometry));
        ASSERT_TRUE(answer.started());
        testing::internal::CaptureStdout();
        platform::show_message_box(title, box.text, platform::MessageBoxKind::Plain);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(answer.wait(30), 0) << "3: the box did not get the keyboard focus; 4: Return did not answer it";
        // X=.. Y=.. WIDTH=.. HEIGHT=.., a line each.
        std::map<std::string, int> place;
        std::istringstream lines(test_support::read_file(geometry));
        for (std::string line; std::getline(lines, line);) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) place[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        }
        ASSERT_EQ(place.count("WIDTH"), 1u) << "the box was not measured";
        std::printf("[          ] %-40s %4d x %4d at (%d, %d)\n", box.what, place["WIDTH"], place["HEIGHT"],
                    place["X"], place["Y"]);
        EXPECT_GE(place["X"], 0);
        EXPECT_GE(place["Y"], 0);
        EXPECT_LE(place["X"] + place["WIDTH"], test_support::VirtualDisplay::kWidth);
        EXPECT_LE(place["Y"] + place["HEIGHT"], test_support::VirtualDisplay::kHeight);
        // A text the box shows only the start of is on the console whole.
        if (box.text == compile_log) {
            EXPECT_NE(console.find("Message box \"" + title + "\" shows the first lines of its text; its text:\n" +
                                   compile_log + "\n"),
                      std::string::npos)
                << console;
        }
    }
    platform::set_message_box_handler(test_support::record_box);  // as every other test expects
}

// A box whose text is too long for it shows its first lines and writes the
// whole text to the console as it goes up. A stop signal while it waits
// ends the run with a line that says where the text is, not the text again
// (a 400-line compile log was written twice).
void long_box_ended_by_a_signal(const std::string& display, const std::string& title, const std::string& text) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the console, where the death test reads
    setenv("DISPLAY", display.c_str(), 1);
    platform::stop_signals::take(60);
    platform::set_message_box_handler(nullptr);
    // Once the box is on the display, a script's SIGTERM.
    const std::string shown = "for w in $(xdotool search --onlyvisible --maxdepth 1 '' 2>/dev/null); do"
                              "  [ \"$(xdotool getwindowname $w 2>/dev/null)\" = '" + title + "' ] && exit 0;"
                              "done; exit 1";
    test_support::ProcessGroup script({"sh", "-c",
                                       "for i in $(seq 600); do (" + shown + ") && exec kill -TERM " +
                                           std::to_string(getpid()) + "; sleep 0.1; done"});
    platform::show_message_box(title, text, platform::MessageBoxKind::Plain);
    _exit(7);  // not reached
}

TEST(MessageBoxOnTheDisplayDeathTest, ALongTextIsWrittenOnceWhenASignalEndsItsBox) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string log = "--- Fragment shader compile failed, log:\n";
    for (int line = 1; line <= 400; ++line) log += " 0:" + std::to_string(line) + "(12): error: `colour' undeclared\n";
    const std::string title = "Long box under test";
    test_support::VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const auto once = [&](const std::string& console) {
        size_t count = 0;
        for (size_t at = console.find(log); at != std::string::npos; at = console.find(log, at + 1)) ++count;
        return count == 1 &&
               console.find("Message box \"" + title + "\" shows the first lines of its text; its text:\n" + log) !=
                   std::string::npos &&
               console.find("Message box \"" + title +
                            "\" went unanswered: the run ended while it waited; its whole text is above\n") !=
                   std::string::npos;
    };
    EXPECT_EXIT(long_box_ended_by_a_signal(display.name(), title, log), ::testing::KilledBySignal(SIGTERM),
                ::testing::Truly(once));
}

}  // namespace
