// The guard of the processes a test starts, seen from outside the test: the
// test below runs itself again as a child test process told to fail (an
// assertion, an exception, or the test process killed as a test-run timeout
// kills it) while its program, and a process that program started, still
// run. Afterwards neither process is left, nor the test's temporary folder.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest-spi.h>

#include "drivers/holds.h"
#include "support/e2e_display.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using Clock = std::chrono::steady_clock;

// Set in the child run: how to fail, and the file to say what it started in.
const char* const kFailHow = "ZEMBLA_FAIL_ON_PURPOSE";
const char* const kReport = "ZEMBLA_FAIL_REPORT";

// A process that has ended: no longer there, or a zombie waiting for its
// new parent to reap it.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    size_t name_end = line.rfind(')');
    return name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] == 'Z';
}

// What /proc says of a process that has not ended: its state, parent,
// group and signal masks.
std::string described(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line, text = std::to_string(pid) + ":";
    while (std::getline(status, line))
        for (const char* key : {"Name:", "State:", "PPid:", "SigPnd:", "ShdPnd:", "SigBlk:", "SigIgn:", "SigCgt:"})
            if (line.rfind(key, 0) == 0) text += " " + line;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::getline(stat, line);
    return text + " | " + line;
}

bool ended_within(pid_t pid, double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!ended(pid) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ended(pid);
}

// The child run: a program that ignores SIGTERM (so that only SIGKILL ends
// it) and has started a process of its own, then the failure.
void fail_while_the_program_runs(const std::string& how, const std::string& report) {
    TempDir work;
    auto options = ProgramRun::Options::in_folder("/bin/sh", work.path(), nullptr);
    options.arguments = {"-c", "trap '' TERM; sleep 600 & echo $$ $! > started; wait"};
    options.timeout_seconds = 600;
    ProgramRun program(options);
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (read_file(work.file("started")).find('\n') == std::string::npos && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ofstream(report) << program.pid() << " " << read_file(work.file("started")) << work.path() << "\n";
    if (how == "throw") throw std::runtime_error("failing on purpose while the program runs");
    if (how == "kill") raise(SIGKILL);
    FAIL() << "failing on purpose while the program runs";
}

TEST(ProcessGuard, ATestThatFailsWhileItsProgramRunsLeavesNoProcessAndNoFolder) {
    if (const char* how = std::getenv(kFailHow)) return fail_while_the_program_runs(how, std::getenv(kReport));

    struct Failure {
        const char* how;
        int status;  // of the child test process
    };
    const Failure failures[] = {{"assert", 1}, {"throw", 1}, {"kill", 128 + SIGKILL}};
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.how);
        TempDir out;
        ProgramRun::Options options;
        options.program = fs::read_symlink("/proc/self/exe").string();
        options.arguments = {"--gtest_filter=" + std::string(::testing::UnitTest::GetInstance()->current_test_suite()->name()) +
                             "." + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
        options.working_dir = out.path();
        options.output_file = out.file("output.txt");
        options.environment = {{kFailHow, failure.how}, {kReport, out.file("report.txt")}};
        options.timeout_seconds = 120;
        ProgramRun child(options);
        ASSERT_EQ(child.wait(120), failure.status) << child.output();
        if (failure.status == 1) {
            EXPECT_NE(child.output().find("failing on purpose"), std::string::npos) << child.output();
        }

        // What the child started: the program's watcher, the shell,
        // the process the shell started, and the child test's folder.
        std::istringstream report(read_file(out.file("report.txt")));
        pid_t watcher = 0, shell = 0, sleeper = 0;
        std::string folder;
        ASSERT_TRUE(report >> watcher >> shell >> sleeper >> folder) << read_file(out.file("report.txt"));
        // A killed test process cannot end anything: the program's watcher
        // hears of it (the parent-death signal) and ends the group, SIGKILL
        // five seconds after the SIGTERM the shell ignores.
        const double seconds = failure.status == 1 ? 1.0 : 20.0;
        for (pid_t pid : {watcher, shell, sleeper})
            EXPECT_TRUE(ended_within(pid, seconds)) << described(pid) << "\nthe watcher: " << described(watcher);
        if (failure.status == 1) {
            EXPECT_FALSE(fs::exists(folder)) << folder;
        }
        // A killed process removes nothing; the folder is the system's.
        fs::remove_all(folder);
    }
}

// The watcher a program with a deadline runs under ends as its program did,
// and ends the program's whole group at the deadline: SIGTERM, then SIGKILL
// five seconds later for what ignores it.
TEST(ProcessGuard, AProgramEndsAsItDidOrAtItsDeadline) {
    const struct {
        const char* what;
        const char* script;
        int deadline;  // seconds; far beyond the end of a program that ends by itself
        int status;
        double at_least;  // seconds until it ended: the deadline, and the SIGKILL's delay after it
    } cases[] = {
        {"its exit status", "exit 3", 600, 3, 0},
        {"its signal", "kill -SEGV $$", 600, 128 + SIGSEGV, 0},
        {"the deadline", "sleep 600", 1, 124, 1},
        {"the deadline, SIGTERM ignored", "trap '' TERM; sleep 600 & wait", 1, 128 + SIGKILL, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work;
        auto options = ProgramRun::Options::in_folder("/bin/sh", work.path(), nullptr);
        options.arguments = {"-c", c.script};
        options.timeout_seconds = c.deadline;
        const auto started = Clock::now();
        ProgramRun program(options);
        EXPECT_EQ(program.wait(60), c.status) << program.output();
        const double took = std::chrono::duration<double>(Clock::now() - started).count();
        EXPECT_GE(took, c.at_least);
    }
}

// A test driver's hold that ran out let the run go on as though its test
// had acted: the test that started the run fails once the run is over,
// naming the driver's line, whatever else the test saw. A line that only
// quotes those words does not count. (The run went on without a word, and
// the test passed as one that had sent its signal.)
TEST(ProcessGuard, ARunWhoseDriversHoldRanOutFailsItsTestWithTheDriversLine) {
    const std::string ran_out = std::string(test_drivers::kHoldRanOut) +
                                "paused at show loop for 240 s, and neither SIGUSR1 nor a stop signal came; the run "
                                "goes on";
    TempDir work;
    const auto run_printing = [&work](const std::string& text) {
        auto options = ProgramRun::Options::in_folder("/bin/sh", work.path(), nullptr);
        options.arguments = {"-c", "printf '" + text + "'"};
        ProgramRun program(options);
        EXPECT_EQ(program.wait(60), 0) << program.output();
    };
    EXPECT_NONFATAL_FAILURE(run_printing("Paused at show loop\n" + ran_out + "\nThe show runs\n"), ran_out);
    run_printing("Paused at show loop\nThe show runs, quoting \"" + std::string(test_drivers::kHoldRanOut) + "\"\n");
}

}  // namespace

namespace {

// Why a crash cannot leave a core file here for gdb to read; "" when it can.
std::string no_core_file_reason() {
    const std::string pattern = read_file("/proc/sys/kernel/core_pattern");
    if (pattern.empty() || pattern[0] == '|') return "core files go to a program: " + pattern;
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_max == 0) return "core files are limited to 0 bytes";
    if (run_command("gdb --version >/dev/null 2>&1").status != 0) return "no gdb";
    return "";
}

}  // namespace

// A program that a crash ends says where in its output: the backtrace read
// from its core file. An exit, or a signal that dumps no core, adds nothing.
TEST(ProcessGuard, ACrashedProgramsOutputEndsWithItsBacktrace) {
    const std::string reason = no_core_file_reason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    const struct {
        const char* script;
        int status;
        bool backtrace;
    } cases[] = {
        {"echo before; kill -SEGV $$", 128 + SIGSEGV, true},
        {"echo before; kill -ABRT $$", 128 + SIGABRT, true},
        {"echo before; kill -TERM $$", 128 + SIGTERM, false},
        {"echo before; exit 3", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir work;
        auto options = ProgramRun::Options::in_folder("/bin/sh", work.path(), nullptr);
        options.arguments = {"-c", c.script};
        ProgramRun program(options);
        ASSERT_EQ(program.wait(60), c.status) << program.output();
        const std::string output = program.output();
        EXPECT_EQ(output.rfind("before\n", 0), 0u) << output;
        const size_t backtrace = output.find("Backtrace of the crash");
        if (!c.backtrace) {
            EXPECT_EQ(output, "before\n");
            continue;
        }
        ASSERT_NE(backtrace, std::string::npos) << output;
        // gdb's innermost frame of the thread that crashed.
        EXPECT_NE(output.find("\n#0 ", backtrace), std::string::npos) << output;
        // Read once: a second look gives the same text.
        EXPECT_EQ(program.output(), output);
    }
}
