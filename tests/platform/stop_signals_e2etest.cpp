// How a run of the real program ends on a stop signal, phase by phase:
// SIGTERM (a script's `timeout`, `kill`), SIGINT (Ctrl+C) and SIGHUP (a
// closed terminal).
//
//   the setup dialog            closes as Quit does: status 0
//   from the dialog's key to    the run ends by the signal (128 + it) and
//   the show, and every box       leaves nothing: no part, no lock, no
//   that waits                    temporary file
//   the show                    ends as Escape does: status 0, a recording
//                                 finished whole
//
// A signal the run was started to ignore (nohup) stays ignored, and a
// console that cannot be written (a pipe whose reader has gone) ends
// nothing. Once the show's loop has returned, the run ends by itself
// whatever comes (a recording's close that outlasts the backstop), and a box
// that a signal keeps from being answered, or from being shown, still says
// on the console what it would have said. Each row says its status, how long
// the run took to end after the signal (on a loaded machine, so not a bound
// that any row holds it to) and what it left.
//
// The rows run tests/drivers/program_driver.cpp, the real program with a
// way to hold the run at a named place, so that a signal comes exactly in
// the phase a row is about (a recording's row sends it where the driver
// holds the show at a progress line, and expects every frame written by
// then). No row gives the program a time of its own to reach its phase: it
// waits for the phase, and a stand-in the run needs (the sync client's
// editor) waits as long. The driver says where the program's own ending
// ended the run ("Ended by SIGTERM at <checkpoint>"), which the backstop's
// ending skips: each row tells the ending it expects from the backstop's
// and from one at a later checkpoint. (Each of these phases once lost its
// signal: SDL turned it into a request to quit that only the show's loop
// read, and a box waited on.)
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/stop_signals.h"
#include "support/e2e_display.h"
#include "support/fake_sync_editor.h"
#include "support/show_run.h"
#include "support/test_support.h"
#include "util/avi/avi_reader.h"

// Xlib's macros would shadow names below.
#undef None
#undef Status

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using Clock = std::chrono::steady_clock;

struct Production {
    int id;
    const char* name;
    const char* title;
};
const Production kDebug{0, "debug", "Internal debugging"};
const Production kBrisken{1, "brisken", "Wembrel - brisken"};
const Production kTidewell{4, "tidewell", "Wembrel - tidewell"};

enum class Phase {
    Dialog,                    // the setup dialog waits for a key
    AfterTheDialogsKey,        // Return pressed, the dialog's window going
    Loading,                   // the scenes loaded, the show not yet started
    SoundtrackDecode,          // inside the decoding of the whole song
    ExtensionQuestion,         // the box that asks about a missing extension
    Mp3Note,                   // Get mp3's box that says it wrote the file
    SyncWarning,               // the box that switches the sync client off
    FailureBox,                // a fatal error's box
    FailureBoxWithoutFork,     // the same, shown inside the program (no process could be forked for it)
    ShaderLogBox,              // the box with a shader's compile log, before the failure it leads to
    Show,                      // the show's loop runs
    ShowWhoseSaveFails,        // a sync client's show, whose shut-down cannot save the tracks
    RecordingOpenedWhileLoading,
    RecordingShow,             // Get avi, the show recording
    RecordingShowConsoleGone,  // the same with standard output a pipe whose reader has gone
    RecordingCloseOutlastingTheBackstop,  // the same, its close held past the backstop
    RecordingClosingAfterEscape,          // Escape ended the show, its close is held
    LoadingUnderNohup,         // started with SIGHUP ignored
};

// How the signal ends the run: the run ends by itself (as Quit or Escape
// do), the program's own ending ends it at a checkpoint, or the backstop
// does, should nothing reach one.
enum class EndsBy { Itself, Checkpoint, Backstop };

struct Row {
    const char* what;
    Production production;
    Phase phase;
    int signal_number;
    int status;  // the run's exit status
    EndsBy ends_by;
    const char* checkpoint;  // where, for EndsBy::Checkpoint
};

const char* const kBoxGone = "message box answered";

const Row kRows[] = {
    {"SIGTERM in the setup dialog", kDebug, Phase::Dialog, SIGTERM, 0, EndsBy::Itself, nullptr},
    {"SIGINT in the setup dialog", kDebug, Phase::Dialog, SIGINT, 0, EndsBy::Itself, nullptr},
    {"SIGHUP in the setup dialog", kDebug, Phase::Dialog, SIGHUP, 0, EndsBy::Itself, nullptr},
    {"SIGTERM right after the dialog's key", kDebug, Phase::AfterTheDialogsKey, SIGTERM, 128 + SIGTERM,
     EndsBy::Checkpoint, "setup dialog chosen"},
    {"SIGHUP right after the dialog's key", kDebug, Phase::AfterTheDialogsKey, SIGHUP, 128 + SIGHUP,
     EndsBy::Checkpoint, "setup dialog chosen"},
    {"SIGTERM while loading", kDebug, Phase::Loading, SIGTERM, 128 + SIGTERM, EndsBy::Checkpoint,
     "scene manager built"},
    {"SIGINT while loading", kDebug, Phase::Loading, SIGINT, 128 + SIGINT, EndsBy::Checkpoint, "scene manager built"},
    {"SIGHUP while loading", kDebug, Phase::Loading, SIGHUP, 128 + SIGHUP, EndsBy::Checkpoint, "scene manager built"},
    {"SIGTERM inside the soundtrack's decoding", kTidewell, Phase::SoundtrackDecode, SIGTERM, 128 + SIGTERM,
     EndsBy::Checkpoint, "soundtrack decode"},
    {"SIGTERM at the missing-extension question", kDebug, Phase::ExtensionQuestion, SIGTERM, 128 + SIGTERM,
     EndsBy::Checkpoint, kBoxGone},
    {"SIGINT at Get mp3's note", kTidewell, Phase::Mp3Note, SIGINT, 128 + SIGINT, EndsBy::Checkpoint, kBoxGone},
    {"SIGHUP at the sync client's warning", kDebug, Phase::SyncWarning, SIGHUP, 128 + SIGHUP, EndsBy::Checkpoint,
     kBoxGone},
    {"SIGTERM at a failure's box", kTidewell, Phase::FailureBox, SIGTERM, 128 + SIGTERM, EndsBy::Checkpoint,
     kBoxGone},
    {"SIGTERM at a failure's box shown without a process of its own", kTidewell, Phase::FailureBoxWithoutFork,
     SIGTERM, 128 + SIGTERM, EndsBy::Backstop, nullptr},
    {"SIGTERM at a shader's compile-log box", kBrisken, Phase::ShaderLogBox, SIGTERM, 128 + SIGTERM,
     EndsBy::Checkpoint, kBoxGone},
    {"SIGTERM in the show", kDebug, Phase::Show, SIGTERM, 0, EndsBy::Itself, nullptr},
    {"SIGINT in the show", kDebug, Phase::Show, SIGINT, 0, EndsBy::Itself, nullptr},
    {"SIGHUP in the show", kDebug, Phase::Show, SIGHUP, 0, EndsBy::Itself, nullptr},
    {"SIGHUP in a show whose shut-down cannot save the sync tracks", kDebug, Phase::ShowWhoseSaveFails, SIGHUP, 0,
     EndsBy::Itself, nullptr},
    {"SIGHUP after the recording opened while loading", kDebug, Phase::RecordingOpenedWhileLoading, SIGHUP,
     128 + SIGHUP, EndsBy::Checkpoint, "scene manager built"},
    {"SIGHUP while the show records", kDebug, Phase::RecordingShow, SIGHUP, 0, EndsBy::Itself, nullptr},
    {"SIGTERM while the show records to a console that has gone", kDebug, Phase::RecordingShowConsoleGone, SIGTERM,
     0, EndsBy::Itself, nullptr},
    {"SIGTERM while the show records, its close outlasting the backstop", kDebug,
     Phase::RecordingCloseOutlastingTheBackstop, SIGTERM, 0, EndsBy::Itself, nullptr},
    {"SIGTERM while a recording that Escape ended closes, past the backstop", kDebug,
     Phase::RecordingClosingAfterEscape, SIGTERM, 0, EndsBy::Itself, nullptr},
    {"SIGHUP while loading under nohup, then SIGTERM in the show", kDebug, Phase::LoadingUnderNohup, SIGTERM, 0,
     EndsBy::Itself, nullptr},
};

const char* const kMp3Entry = "data/music/Krestel_-_Tidewell.mp3";
const char* const kMp3File = "Krestel_-_Tidewell.mp3";
// Tidewell's soundtrack cut short: the run fails while it loads.
const char* const kFailure = "Failed to create stream chan! data/music/Krestel_-_Tidewell.mp3: ";
// A piece of brisken's shaders, damaged: its stage's box shows the compile
// log while loading.
const char* const kShaderPiece = "data/util/objects3d/shaderpieces/body_calc_light.frag";
const char* const kShaderBox = "Fragment shader compilation failed: ";

// Random bytes without a zero byte (which would end a text early).
std::vector<uint8_t> garbage(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = 53;
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(1 + (state = state * 1664525u + 1013904223u) % 255);
    return bytes;
}

std::string archive_of(const Production& production) {
    return binary_path("run/" + std::string(production.name) + "/data.tlx");
}

std::string part_of(const Production& production, const std::string& work) {
    return work + "/" + production.title + ".01.avi";
}

std::string lock_of(const Production& production, const std::string& work) {
    return work + "/." + production.title + ".avi.lock";
}

int64_t size_of(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

class StopSignalE2ETest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(display_.ok()) << "Xvfb did not start"; }

    // Runs one row; the test's failures name it.
    void run(const Row& row);

    VirtualDisplay display_;
};

// How many lines of `output` start with `start`.
int lines_starting(const std::string& output, const std::string& start) {
    int count = 0;
    for (size_t at = 0; at < output.size(); at = output.find('\n', at) + 1) {
        if (output.compare(at, start.size(), start) == 0) ++count;
        if (output.find('\n', at) == std::string::npos) break;
    }
    return count;
}

// How long a row waits for the program to reach its phase (the show, a
// pause point): it starts, passes the dialog, opens its window and loads,
// on a loaded machine slowly.
constexpr double kPhaseSeconds = 120;

bool records(Phase phase) {
    return phase == Phase::RecordingShow || phase == Phase::RecordingShowConsoleGone ||
           phase == Phase::RecordingCloseOutlastingTheBackstop || phase == Phase::RecordingClosingAfterEscape;
}

// The frames a part being written holds so far: those its headers count,
// brought up to date after every chunk.
unsigned frames_written(const std::string& part) {
    try {
        return static_cast<unsigned>(avi_test::read_avi(part, avi_test::Ending::CutOff).chunks("00db").size());
    } catch (const std::exception& e) {
        ADD_FAILURE() << part << ": " << e.what();
        return 0;
    }
}

void StopSignalE2ETest::run(const Row& row) {
    TempDir work;  // the run directory: the archive, and what the run leaves
    TempDir out;   // console output and screenshots
    TempDir temp;  // the run's TMPDIR
    // The sound server's client library keeps its runtime folder here. (With
    // none given, it makes one in TMPDIR, unless an earlier run left one
    // elsewhere: not the program's temporary file, but one in its folder.)
    TempDir runtime;
    const Production& production = row.production;
    const bool fails = row.phase == Phase::FailureBox || row.phase == Phase::FailureBoxWithoutFork;
    if (fails) {
        const std::vector<uint8_t> cut(1000, 0x55);
        write_archive_replacing(archive_of(production), kMp3Entry, cut, work.path());
    } else if (row.phase == Phase::ShaderLogBox) {
        write_archive_replacing(archive_of(production), kShaderPiece, garbage(2000), work.path());
    } else {
        fs::copy_file(archive_of(production), work.file("data.tlx"));
    }
    // The editor of a sync client's show; the tracks' folder cannot be made
    // where the run saves them, as a file named data stands there.
    std::unique_ptr<FakeSyncEditor> editor;
    if (row.phase == Phase::ShowWhoseSaveFails) {
        // It waits for its client as long as the row waits for the show,
        // which the client's connection comes before.
        editor = std::make_unique<FakeSyncEditor>(kPhaseSeconds);
        editor->start_accept();
        std::ofstream(work.file("data")) << "not a folder\n";
    }

    ProgramRun::Options options = ProgramRun::Options::in_folder(binary_path("program_driver"), work.path(), &display_);
    options.output_file = out.file("output.txt");
    options.environment = {{"TMPDIR", temp.path()}, {"XDG_RUNTIME_DIR", runtime.path()}};
    std::vector<std::string>& args = options.arguments;
    args = {std::to_string(production.id)};
    const char* pause_at = nullptr;
    switch (row.phase) {
        case Phase::Dialog:
        case Phase::Mp3Note:
            break;
        case Phase::AfterTheDialogsKey:
            pause_at = "setup dialog closed";
            break;
        case Phase::Loading:
        case Phase::LoadingUnderNohup:
            args.insert(args.end(), {"--answer", "run", "640x360"});
            pause_at = "scene manager built";
            break;
        case Phase::SoundtrackDecode:
            args.insert(args.end(), {"--answer", "run", "640x360"});
            pause_at = "soundtrack decode";
            break;
        case Phase::ExtensionQuestion:
            args.insert(args.end(), {"--answer", "run", "640x360"});
            options.environment.push_back({"MESA_EXTENSION_OVERRIDE", "-GL_EXT_texture_filter_anisotropic"});
            break;
        case Phase::SyncWarning:
            args.insert(args.end(), {"--answer", "run", "640x360", "--sync-client", "--data-mode", "2"});
            break;
        case Phase::FailureBox:
        case Phase::ShaderLogBox:
        case Phase::Show:
            args.insert(args.end(), {"--answer", "run", "640x360"});
            break;
        case Phase::FailureBoxWithoutFork:
            // SDL shows the box inside the program when it cannot fork: no
            // process to end, the box waits on, and the backstop (sooner
            // here) ends the run.
            args.insert(args.end(), {"--answer", "run", "640x360", "--backstop", "2"});
            options.environment.push_back({"LD_PRELOAD", binary_path("libfork_fails.so")});
            break;
        case Phase::ShowWhoseSaveFails:
            args.insert(args.end(), {"--answer", "run", "320x180", "--sync-client", "--sync-port",
                                     std::to_string(editor->port())});
            break;
        case Phase::RecordingCloseOutlastingTheBackstop:
        case Phase::RecordingClosingAfterEscape:
            // The close goes on three seconds after the signal, past the
            // backstop's one.
            args.insert(args.end(), {"--answer", "avi", "320x180", "--backstop", "1", "--hold-at", "show ended", "3"});
            pause_at = "recording progress";
            break;
        case Phase::RecordingOpenedWhileLoading:
            args.insert(args.end(), {"--answer", "avi", "320x180"});
            pause_at = "scene manager built";
            break;
        case Phase::RecordingShow:
            args.insert(args.end(), {"--answer", "avi", "320x180"});
            pause_at = "recording progress";
            break;
        case Phase::RecordingShowConsoleGone:
            args.insert(args.end(), {"--answer", "avi", "320x180", "--console-to-a-gone-pipe"});
            pause_at = "recording progress";
            break;
    }
    if (pause_at) args.insert(args.end(), {"--pause-at", pause_at});
    if (row.phase == Phase::LoadingUnderNohup) {
        args.insert(args.begin(), options.program);
        options.program = "nohup";
    }
    ProgramRun program(options);
    const auto shot = [&out](const char* name) { return screenshot_path(out.path(), name); };

    // Into the row's phase.
    switch (row.phase) {
        case Phase::Dialog:
        case Phase::AfterTheDialogsKey:
        case Phase::Mp3Note: {
            const std::string dialog = wait_for_window(display_, production.title, is_dialog, 60);
            ASSERT_FALSE(dialog.empty()) << program.output();
            screenshot_of_dialog(display_, geometry_of(display_, dialog), shot("dialog.png"));
            if (row.phase == Phase::AfterTheDialogsKey) press_keys(display_, dialog, "Return");
            if (row.phase == Phase::Mp3Note) {
                press_keys(display_, dialog, "alt+m");
                ASSERT_FALSE(wait_for_error_box(display_, program, 60, shot("box.png"), "Success").id.empty())
                    << program.output();
            }
            break;
        }
        case Phase::ExtensionQuestion:
            ASSERT_FALSE(wait_for_error_box(display_, program, 60, shot("box.png"), "Missing extension(s)").id.empty())
                << program.output();
            break;
        case Phase::SyncWarning:
            ASSERT_FALSE(wait_for_error_box(display_, program, 60, shot("box.png"), "Warning").id.empty())
                << program.output();
            break;
        case Phase::FailureBox:
        case Phase::FailureBoxWithoutFork:
            ASSERT_FALSE(wait_for_error_box(display_, program, 120, shot("box.png")).id.empty()) << program.output();
            break;
        case Phase::ShaderLogBox:
            ASSERT_FALSE(wait_for_error_box(display_, program, 120, shot("box.png"), kShaderBox).id.empty())
                << program.output();
            break;
        case Phase::Show:
        case Phase::ShowWhoseSaveFails:
            ASSERT_TRUE(program.wait_for_line("The show runs", kPhaseSeconds)) << program.output();
            break;
        default:
            break;
    }
    if (pause_at) {
        ASSERT_TRUE(program.wait_for_line(std::string("Paused at ") + pause_at, kPhaseSeconds)) << program.output();
    }
    // A recording held at a progress line: the frames written by then, which
    // the part must hold at least once the run has finished it (the console
    // says how many, or, gone, the part itself).
    unsigned frames_by_then = 0;
    if (records(row.phase)) {
        frames_by_then = row.phase == Phase::RecordingShowConsoleGone
                             ? frames_written(part_of(production, work.path()))
                             : last_progress_frames(program.output());
        ASSERT_GT(frames_by_then, 0u) << program.output();
    }
    if (row.phase == Phase::RecordingClosingAfterEscape) {
        // The show records on, until Escape ends it; its close is held.
        ASSERT_TRUE(program.signal_program(SIGUSR1));
        const std::string show =
            wait_for_window(display_, production.title, [](const Geometry& g) { return g.width == 320; }, 60);
        ASSERT_FALSE(show.empty()) << program.output();
        ASSERT_TRUE(press_until(display_, program, show, "Escape", [&program](double seconds) {
            return program.wait_for_line("Held at show ended", seconds);
        })) << program.output();
    }
    if (row.phase == Phase::RecordingOpenedWhileLoading) {
        ASSERT_TRUE(fs::exists(lock_of(production, work.path()))) << "no recording opened\n" << program.output();
    }
    if (row.phase == Phase::LoadingUnderNohup) {
        // Ignored where it comes, so gone once sent; then the run goes on.
        ASSERT_TRUE(program.signal_program(SIGHUP));
        ASSERT_TRUE(program.signal_program(SIGUSR1));
        ASSERT_TRUE(program.wait_for_line("The show runs", kPhaseSeconds)) << program.output();
    }

    const auto sent = Clock::now();
    ASSERT_TRUE(program.signal_program(row.signal_number)) << program.output();
    const int status = program.wait(60);
    const double took = std::chrono::duration<double>(Clock::now() - sent).count();
    EXPECT_EQ(status, row.status) << program.output();

    // What it left in its folder, besides the archive.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(work.path())) left.insert(entry.path().filename().string());
    left.erase("data.tlx");
    if (row.phase == Phase::ShowWhoseSaveFails) left.erase("data");  // the test's own
    const bool recorded = records(row.phase);
    unsigned played = 0;
    if (recorded) {
        // Finished by the run, every frame in it: at least those written
        // where the signal came.
        played = expect_parts_play_whole(work.path(), production.title, true);
        EXPECT_GE(played, frames_by_then) << program.output();
        left.erase(fs::path(part_of(production, work.path())).filename().string());
    }
    if (row.phase == Phase::Mp3Note) {
        EXPECT_EQ(size_of(work.file(kMp3File)), size_of(binary_path("run/tidewell/data/music/") + kMp3File));
        left.erase(kMp3File);
    }
    std::string leftovers;
    for (const std::string& name : left) leftovers += " \"" + name + "\"";
    EXPECT_TRUE(left.empty()) << "left in its folder:" << leftovers;
    std::string temporary;
    for (const auto& entry : fs::directory_iterator(temp.path()))
        temporary += " \"" + entry.path().filename().string() + "\"";
    EXPECT_TRUE(temporary.empty()) << "left in its temporary folder:" << temporary;

    // Which ending ended it, and where.
    const std::string output = program.output();
    const std::string ended = "Ended by " + std::string(platform::stop_signals::name_of(row.signal_number)) + " at ";
    if (row.ends_by == EndsBy::Checkpoint) {
        EXPECT_EQ(lines_starting(output, "Ended by "), 1) << output;
        EXPECT_NE(output.find("\n" + ended + row.checkpoint + "\n"), std::string::npos)
            << "not ended at \"" << row.checkpoint << "\":\n" << output;
    } else {
        EXPECT_EQ(lines_starting(output, "Ended by "), 0) << "the program's ending ran:\n" << output;
    }

    // Why it ended: only a failure says it failed, and a box that went
    // unanswered says what it said.
    if (fails)
        EXPECT_EQ(fatal_lines_with(output, kFailure), 1) << output;
    else
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    if (fails) {
        EXPECT_NE(output.find("went unanswered: the run ended while it waited; its text:\nError in file "),
                  std::string::npos)
            << output;
    }
    if (row.phase == Phase::ShaderLogBox) {
        EXPECT_NE(output.find(std::string("Message box \"") + kShaderBox + kShaderPiece +
                              "\" went unanswered: the run ended while it waited; its text:\n--- Fragment shader "
                              "compile failed, log:\n"),
                  std::string::npos)
            << output;
    }
    if (row.phase == Phase::ShowWhoseSaveFails) {
        EXPECT_NE(output.find("Message box \"Failed to save sync tracks!\" was not shown (SIGHUP came as the run shut "
                              "down, which goes on as after OK); its text:\nFailed to save sync tracks, check your "
                              "directory structure!\n"),
                  std::string::npos)
            << output;
    }

    const std::string part =
        " its whole part (" + std::to_string(played) + " frames, " + std::to_string(frames_by_then) + " by the hold)";
    std::printf("[          ] %-60s status %3d, ended %.2f s after the signal, left%s\n", row.what, status, took,
                leftovers.empty() ? (recorded ? part.c_str() : " nothing") : leftovers.c_str());
}

TEST_F(StopSignalE2ETest, EveryPhaseEndsAsItsRowSays) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        run(row);
    }
}

// A display mode added to a virtual display for as long as the object lives
// (Xvfb keeps a mode added by a client only while that client is
// connected), as `xrandr --newmode` and `--addmode` add one to a monitor.
class AddedDisplayMode {
public:
    AddedDisplayMode(const VirtualDisplay& display, int width, int height) {
        connection_ = XOpenDisplay(display.name().c_str());
        if (!connection_) return;
        const ::Window root = DefaultRootWindow(connection_);
        XRRScreenResources* resources = XRRGetScreenResources(connection_, root);
        if (!resources || resources->noutput < 1) {
            if (resources) XRRFreeScreenResources(resources);
            return;
        }
        std::string name = std::to_string(width) + "x" + std::to_string(height);
        XRRModeInfo mode{};
        mode.width = static_cast<unsigned>(width);
        mode.height = static_cast<unsigned>(height);
        mode.hSyncStart = mode.width + 56;
        mode.hSyncEnd = mode.hSyncStart + 136;
        mode.hTotal = mode.hSyncEnd + 192;
        mode.vSyncStart = mode.height + 1;
        mode.vSyncEnd = mode.vSyncStart + 3;
        mode.vTotal = mode.vSyncEnd + 22;
        mode.dotClock = static_cast<unsigned long>(mode.hTotal) * mode.vTotal * 60;
        mode.name = name.data();
        mode.nameLength = static_cast<unsigned>(name.size());
        const RRMode id = XRRCreateMode(connection_, root, &mode);
        XRRAddOutputMode(connection_, resources->outputs[0], id);
        XRRFreeScreenResources(resources);
        XSync(connection_, False);
        added_ = true;
    }
    ~AddedDisplayMode() {
        if (connection_) XCloseDisplay(connection_);
    }
    AddedDisplayMode(const AddedDisplayMode&) = delete;
    AddedDisplayMode& operator=(const AddedDisplayMode&) = delete;

    bool added() const { return added_; }

private:
    Display* connection_ = nullptr;
    bool added_ = false;
};

// The display's current size, as a client connecting now sees it.
std::pair<int, int> screen_size(const VirtualDisplay& display) {
    Display* connection = XOpenDisplay(display.name().c_str());
    if (!connection) return {0, 0};
    const std::pair<int, int> size{DisplayWidth(connection, DefaultScreen(connection)),
                                   DisplayHeight(connection, DefaultScreen(connection))};
    XCloseDisplay(connection);
    return size;
}

bool wait_for_screen_size(const VirtualDisplay& display, std::pair<int, int> size, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (screen_size(display) != size && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return screen_size(display) == size;
}

// A full-screen show changes the display's mode; a stop signal while it
// loads puts the mode back, as Escape does (the signal ended the process
// before SDL's exit handler, and the screen stayed at the show's mode).
TEST(StopSignalFullScreenE2ETest, ASignalWhileAFullScreenShowLoadsPutsTheDisplayModeBack) {
    VirtualDisplay display(1920, 1080);
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    AddedDisplayMode mode(display, 1280, 720);
    ASSERT_TRUE(mode.added());
    TempDir work, out;
    fs::copy_file(archive_of(kDebug), work.file("data.tlx"));
    ProgramRun::Options options = ProgramRun::Options::in_folder(binary_path("program_driver"), work.path(), &display);
    options.output_file = out.file("output.txt");
    options.arguments = {std::to_string(kDebug.id), "--pause-at", "scene manager built"};
    ProgramRun program(options);

    // The dialog lists 1280x720 before the display's own mode, which it
    // chooses; Fullscreen is ticked.
    const std::string dialog = wait_for_window(display, kDebug.title, is_dialog, 60);
    ASSERT_FALSE(dialog.empty()) << program.output();
    screenshot_of_dialog(display, geometry_of(display, dialog), screenshot_path(out.path(), "dialog.png"));
    press_keys(display, dialog, "Up Return");
    ASSERT_TRUE(program.wait_for_line("Paused at scene manager built", 120)) << program.output();
    ASSERT_EQ(screen_size(display), std::make_pair(1280, 720)) << "the show did not change the mode";

    ASSERT_TRUE(program.signal_program(SIGTERM));
    EXPECT_EQ(program.wait(60), 128 + SIGTERM) << program.output();
    EXPECT_TRUE(wait_for_screen_size(display, {1920, 1080}, 10)) << "the display stayed at the show's mode";
}

// A second stop request ends the run at once only in a step of the shut-down
// that may not end (a recording's close, the tracks' save, a box there):
// elsewhere it is said, and the short steps of the shut-down finish, the
// desktop's display mode put back first. Two requests at the setup dialog
// close it as Quit does; a double Ctrl+C in a full-screen show ends as one
// does; a second request where the shut-down hangs in a step that should
// have ended (a driver that never lets the context go: the driver holds the
// run there) leaves the run to the backstop, the desktop's mode back since
// the shut-down began; and one in a step that may not end (a sync client's
// save on a disk that stopped answering) ends the run at once, the
// desktop's mode back as well. (A second request in the shut-down ended the
// run at once anywhere: the screen stayed at the show's mode.)
enum class Requests {
    AtTheDialog,            // back to back, while the setup dialog waits
    InTheShow,              // back to back, the show held before its first frame until both came
    ApartInTheShow,         // the second 40 ms after the first, wherever that lands
    AsTheShutDownBegins,    // the first in the show, the second where the shut-down begins
    InAStepThatHangs,       // the first in the show, the second while the context's deletion hangs
    InASaveThatHangs,       // a sync client's show: the first in it, the second while its save hangs
};

// Two signals sent back to back are two requests only when they differ (a
// second of the same kind before the first is taken is one with it).
struct TwoRequestsRow {
    const char* what;
    Requests requests;
    int first, second;
    int status;
};

const TwoRequestsRow kTwoRequestsRows[] = {
    {"SIGTERM and Ctrl+C back to back at the setup dialog", Requests::AtTheDialog, SIGTERM, SIGINT, 0},
    {"Ctrl+C and SIGTERM in a full-screen show", Requests::InTheShow, SIGINT, SIGTERM, 0},
    {"two Ctrl+Cs 40 ms apart in a full-screen show", Requests::ApartInTheShow, SIGINT, SIGINT, 0},
    {"Ctrl+C in a full-screen show, Ctrl+C again as its shut-down begins", Requests::AsTheShutDownBegins, SIGINT,
     SIGINT, 0},
    {"SIGTERM in a full-screen show, Ctrl+C while its shut-down hangs", Requests::InAStepThatHangs, SIGTERM, SIGINT,
     128 + SIGINT},
    // A step that may not end: the second request ends the run at once.
    {"SIGTERM in a full-screen sync client's show, Ctrl+C while its tracks' save hangs", Requests::InASaveThatHangs,
     SIGTERM, SIGINT, 128 + SIGINT},
};

TEST(StopSignalFullScreenE2ETest, ASecondRequestOutsideAStepThatMayNotEndLetsTheShortStepsFinish) {
    VirtualDisplay display(1920, 1080);
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    AddedDisplayMode mode(display, 1280, 720);
    ASSERT_TRUE(mode.added());
    for (const TwoRequestsRow& row : kTwoRequestsRows) {
        SCOPED_TRACE(row.what);
        TempDir work, out;
        fs::copy_file(archive_of(kDebug), work.file("data.tlx"));
        ProgramRun::Options options =
            ProgramRun::Options::in_folder(binary_path("program_driver"), work.path(), &display);
        options.output_file = out.file("output.txt");
        options.arguments = {std::to_string(kDebug.id), "--backstop", "2"};
        std::vector<std::string>& args = options.arguments;
        if (row.requests == Requests::InTheShow) args.insert(args.end(), {"--pause-at", "show loop", "--pause-for", "2"});
        if (row.requests == Requests::AsTheShutDownBegins)
            args.insert(args.end(), {"--pause-at", "show ended", "--pause-for", "2"});
        if (row.requests == Requests::InAStepThatHangs)
            args.insert(args.end(), {"--hold-at", "context deletion", "600"});
        // The editor on a loopback address that does not name this machine,
        // so that the show may take the full screen; it waits for its client
        // as long as the row waits for the show.
        std::unique_ptr<FakeSyncEditor> editor;
        if (row.requests == Requests::InASaveThatHangs) {
            editor = std::make_unique<FakeSyncEditor>(kPhaseSeconds, "127.0.0.2");
            editor->start_accept();
            args.insert(args.end(), {"--sync-client", "--sync-port", std::to_string(editor->port()), "--sync-host",
                                     "127.0.0.2", "--hold-at", "track file write", "600"});
        }
        ProgramRun program(options);

        const std::string dialog = wait_for_window(display, kDebug.title, is_dialog, 60);
        ASSERT_FALSE(dialog.empty()) << program.output();
        screenshot_of_dialog(display, geometry_of(display, dialog), screenshot_path(out.path(), "dialog.png"));
        if (row.requests == Requests::AtTheDialog) {
            ASSERT_TRUE(program.signal_program(row.first));
            ASSERT_TRUE(program.signal_program(row.second));
        } else {
            // 1280x720, full screen.
            press_keys(display, dialog, "Up Return");
            ASSERT_TRUE(program.wait_for_line("The show runs", 120)) << program.output();
            ASSERT_TRUE(wait_for_screen_size(display, {1280, 720}, 60)) << "the show did not change the mode";
            if (row.requests == Requests::InTheShow) {
                ASSERT_TRUE(program.wait_for_line("Paused at show loop", 60)) << program.output();
            }
            ASSERT_TRUE(program.signal_program(row.first));
            switch (row.requests) {
                case Requests::InTheShow:
                    break;
                case Requests::ApartInTheShow:
                    // A user's double Ctrl+C: the second lands wherever the
                    // run is by then.
                    std::this_thread::sleep_for(std::chrono::milliseconds(40));
                    break;
                case Requests::AsTheShutDownBegins:
                    ASSERT_TRUE(program.wait_for_line("Paused at show ended", 60)) << program.output();
                    break;
                case Requests::InASaveThatHangs:
                    ASSERT_TRUE(program.wait_for_line("Stop request noted at track file write", 60))
                        << program.output();
                    break;
                default:
                    ASSERT_TRUE(program.wait_for_line("Stop request noted at context deletion", 60))
                        << program.output();
                    break;
            }
            ASSERT_TRUE(program.signal_program(row.second));
        }
        const int status = program.wait(60);
        EXPECT_EQ(status, row.status) << program.output();
        EXPECT_TRUE(wait_for_screen_size(display, {1920, 1080}, 10)) << "the display stayed at the show's mode";
        const std::string output = program.output();
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
        if (row.requests == Requests::InASaveThatHangs) {
            EXPECT_NE(output.find(std::string(platform::stop_signals::name_of(row.second)) +
                                  ", a second stop request: the run ends now, before it has finished saving the sync "
                                  "tracks"),
                      std::string::npos)
                << output;
        }
        if (row.requests == Requests::AsTheShutDownBegins || row.requests == Requests::InAStepThatHangs) {
            EXPECT_NE(output.find(std::string(platform::stop_signals::name_of(row.second)) +
                                  ", a second stop request: the run still ends as the first one (" +
                                  platform::stop_signals::name_of(row.first) +
                                  ") asked, and at once should it come to a step that may not end\n"),
                      std::string::npos)
                << output;
        }
        std::printf("[          ] %-75s status %3d\n", row.what, status);
    }
}

// Where a step keeps the run from its end after a stop request (the show
// stuck in a frame, before the shut-down; a short step of the shut-down
// stuck after a second request), the backstop ends it: it says in one line
// why, and leaves nothing in the temporary folder (an archive-writing run
// stages its archive there). The driver holds the step, and gives the
// backstop two seconds. (The backstop ended the run without a word, the
// staged archive left in TMPDIR.)
TEST(StopSignalBackstopE2ETest, TheBackstopSaysWhyItEndsTheRunAndLeavesNoTemporaryFile) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const struct {
        const char* what;
        const char* held_at;            // the step that hangs
        std::vector<int> requests;      // the first in the show, the second once the step holds
        const char* said;               // the backstop's line, after its timestamp
        int status;
    } rows[] = {
        {"SIGTERM in a show stuck in a frame", "show loop", {SIGTERM},
         "SIGTERM: the run did not end within 2 s of the stop request; it ends now\n", 128 + SIGTERM},
        {"SIGTERM in the show, Ctrl+C while a short step of its shut-down hangs", "show ended", {SIGTERM, SIGINT},
         "SIGINT: the shut-down did not end within the 2 s it had after a second stop request; the run ends now\n",
         128 + SIGINT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir work, out, temp, runtime;
        // The loose files, which the run packs into its archive.
        fs::create_directory_symlink(binary_path("run/debug/data"), work.file("data"));
        ProgramRun::Options options =
            ProgramRun::Options::in_folder(binary_path("program_driver"), work.path(), &display);
        options.output_file = out.file("output.txt");
        options.environment = {{"TMPDIR", temp.path()}, {"XDG_RUNTIME_DIR", runtime.path()}};
        options.arguments = {std::to_string(kDebug.id), "--answer", "run", "320x180", "--data-mode", "2",
                             "--backstop", "2", "--hold-at", row.held_at, "600"};
        ProgramRun program(options);
        ASSERT_TRUE(program.wait_for_line("The show runs", kPhaseSeconds)) << program.output();
        ASSERT_FALSE(fs::is_empty(temp.path())) << "no archive staged";
        ASSERT_TRUE(program.signal_program(row.requests[0]));
        ASSERT_TRUE(program.wait_for_line(std::string("Stop request noted at ") + row.held_at, 60)) << program.output();
        if (row.requests.size() > 1) {
            ASSERT_TRUE(program.signal_program(row.requests[1]));
        }
        EXPECT_EQ(program.wait(60), row.status) << program.output();

        const std::string output = program.output();
        EXPECT_EQ(lines_starting(output, "Ended by "), 0) << "the program's own ending ran:\n" << output;
        EXPECT_NE(output.find(std::string(" ") + row.said), std::string::npos) << output;
        std::string temporary;
        for (const auto& entry : fs::directory_iterator(temp.path()))
            temporary += " \"" + entry.path().filename().string() + "\"";
        EXPECT_TRUE(temporary.empty()) << "left in its temporary folder:" << temporary;
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(work.path())) left.insert(entry.path().filename().string());
        EXPECT_EQ(left, (std::set<std::string>{"data", "data.tlx"}));
    }
}

}  // namespace
