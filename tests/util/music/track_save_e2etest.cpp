// The sync client's save of its track files in the show's shut-down, run by
// tests/drivers/program_driver.cpp against a stand-in editor that keys
// every track, in a folder whose track files hold other keys.
//
// Held at the first track file's write, as a disk that stopped answering
// holds it, a second stop request ends the run: every track file then holds
// its old bytes or its new ones, whole, and the file the save was writing is
// left beside its track's, which the console says; held before it made that
// file, the console says of none. A save whose writes fail (a full disk, a
// mount gone bad) shows its box, and every track file holds its old bytes.
// (Track files were written in place: the second request left the one being
// written empty, and a failed write cut it short.)
//
// An editor's save is made beside the show: one stop request while it
// writes, on a disk whose flushes take 120 ms longer, ends the show, and the
// shut-down waits for that save and then makes its own. (It was made inside
// a frame: the request armed the backstop over it, which cut it and skipped
// the shut-down's save, saying nothing.)
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/stop_signals.h"
#include "scenes.h"
#include "scenes/production_scenes.h"
#include "support/e2e_display.h"
#include "support/fake_sync_editor.h"
#include "support/show_run.h"
#include "support/test_support.h"
#include "util/music/sync.h"
#include "util/music/synctrack.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

const char* const kTitle = "Internal debugging";
const int kDebugProduction = 0;
// How long the test waits for the show to start and connect, on a loaded
// machine; the editor waits as long for its client.
constexpr double kShowSeconds = 120;
// A row that the show does not reach by itself: the editor moves the show
// there after its keys, and the client's report of it says the keys came.
constexpr int32_t kMarkRow = 100000;

const std::string kFinishing = "saving the sync tracks";
const std::string kIfCutAlways =
    "each track file then holds its old keys or its new ones, whole (one with other names, written in place, may be "
    "cut, its new keys whole beside it)";
const std::string kIfCutWhileWriting = "a file the save was writing is left beside its track's, unfinished";
// What the first request says a second one leaves.
const std::string kIfCut = kIfCutAlways + "; " + kIfCutWhileWriting;

// The debug production's show as a sync client of a stand-in editor, in a
// folder of its own whose track folder holds a file for every track it
// registers (its old bytes); the editor keys every track otherwise (its new
// bytes).
class TrackSaveE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        tracks = production_track_names(*production_scene_list(kDebugProduction));
        ASSERT_FALSE(tracks.empty());
    }

    // A track's keys in the folder before the run, and the editor's. The
    // editor's leave the show nothing to draw ("ActiveScene" and "pp" tracks
    // below 0) at its usual tempo.
    std::vector<SyncKey> old_keys(size_t i) const { return {{0, 1000.0f + static_cast<float>(i), SyncKeyType::Linear}}; }
    std::vector<SyncKey> new_keys(size_t i) const {
        return {{0, tracks[i] == "bpm" ? 120.0f : -1.0f - static_cast<float>(i), SyncKeyType::Step}};
    }
    std::string track_file(const std::string& work, size_t i) const {
        return work + "/data/sync_tracker/_" + tracks[i] + ".track";
    }

    // Starts the show in `work`, its console in `output`, with the driver's
    // `more` options.
    std::unique_ptr<ProgramRun> start(FakeSyncEditor& editor, const std::string& work, const std::string& output,
                                      const std::vector<std::string>& more) {
        fs::copy_file(binary_path("run/debug/data.tlx"), work + "/data.tlx");
        fs::create_directories(work + "/data/sync_tracker");
        for (size_t i = 0; i < tracks.size(); ++i)
            std::ofstream(track_file(work, i), std::ios::binary) << test_support::track_file_bytes(old_keys(i));
        editor.start_accept();
        ProgramRun::Options options = ProgramRun::Options::in_folder(binary_path("program_driver"), work, &display);
        options.output_file = output;
        options.arguments = {std::to_string(kDebugProduction), "--answer", "run", "320x180", "--sync-client",
                             "--sync-port", std::to_string(editor.port())};
        options.arguments.insert(options.arguments.end(), more.begin(), more.end());
        return std::make_unique<ProgramRun>(options);
    }

    // The editor answers the client's requests, one for every track in the
    // order the production registers them, keys every track and moves the
    // show to kMarkRow; true once the client reported that row, and so has
    // every key.
    bool key_every_track(FakeSyncEditor& editor, ProgramRun& run) {
        EXPECT_TRUE(editor.finish_accept()) << run.output();
        for (const std::string& track : tracks) {
            const std::optional<std::string> asked = editor.expect_request();
            if (asked != track) {
                ADD_FAILURE() << "asked for " << asked.value_or("nothing") << ", not " << track << "\n"
                              << run.output();
                return false;
            }
        }
        for (size_t i = 0; i < tracks.size(); ++i)
            for (const SyncKey& key : new_keys(i))
                editor.put_key(static_cast<uint32_t>(i), key.row, key.value, static_cast<uint8_t>(key.type));
        editor.send_row(kMarkRow);
        for (;;) {
            const std::optional<int32_t> row = editor.expect_row();
            if (!row) {
                ADD_FAILURE() << "the client did not report row " << kMarkRow << "\n" << run.output();
                return false;
            }
            if (*row >= kMarkRow) return true;
        }
    }

    // What the track folder holds after the run: how many track files hold
    // their old bytes, their new bytes or neither, and what else is there.
    struct Folder {
        size_t old_bytes = 0, new_bytes = 0, neither = 0;
        std::vector<std::string> others;
        std::string said;  // which files hold neither, and what they hold
    };
    Folder track_folder(const std::string& work) const {
        Folder folder;
        for (size_t i = 0; i < tracks.size(); ++i) {
            const std::string bytes = read_file(track_file(work, i));
            if (bytes == test_support::track_file_bytes(old_keys(i))) {
                ++folder.old_bytes;
            } else if (bytes == test_support::track_file_bytes(new_keys(i))) {
                ++folder.new_bytes;
            } else {
                ++folder.neither;
                folder.said += tracks[i] + " holds " + std::to_string(bytes.size()) + " bytes, neither\n";
            }
        }
        for (const auto& entry : fs::directory_iterator(work + "/data/sync_tracker")) {
            const std::string name = entry.path().filename().string();
            if (std::find_if(tracks.begin(), tracks.end(),
                             [&](const std::string& t) { return name == "_" + t + ".track"; }) == tracks.end())
                folder.others.push_back(name);
        }
        return folder;
    }

    VirtualDisplay display;
    std::vector<std::string> tracks;
};

// How the show ends: by a stop request, or by Escape.
enum class ShowEndsBy { Signal, Escape };

TEST_F(TrackSaveE2ETest, ASecondStopRequestWhileTheSaveWritesLeavesEveryTrackFileOldOrNewAndWhole) {
    // Where the first file's save is held: after it made its unfinished
    // file, or before.
    const std::string write = "track file write", create = "track file create";
    const struct {
        const char* what;
        ShowEndsBy show_ends_by;
        int in_the_show;           // the request that ends the show (ShowEndsBy::Signal)
        std::vector<int> in_save;  // the requests sent while the first file's save is held
        std::string held_at;
    } rows[] = {
        {"SIGTERM in the show, the first file's write held, SIGTERM again", ShowEndsBy::Signal, SIGTERM, {SIGTERM},
         write},
        {"Ctrl+C in the show, the first file's write held, Ctrl+C again", ShowEndsBy::Signal, SIGINT, {SIGINT}, write},
        {"Escape, the first file's write held, SIGTERM, then a closed terminal", ShowEndsBy::Escape, 0,
         {SIGTERM, SIGHUP}, write},
        {"SIGTERM in the show, the first file's creation held, SIGTERM again", ShowEndsBy::Signal, SIGTERM,
         {SIGTERM}, create},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const bool leaves_a_file = row.held_at == write;
        const std::string held = "Held at " + row.held_at;
        TempDir work, out;
        FakeSyncEditor editor(kShowSeconds);
        // Held for longer than the test waits: only the second request
        // ends it.
        std::unique_ptr<ProgramRun> run = start(editor, work.path(), out.file("run.txt"),
                                                {"--hold-at", row.held_at, "600"});
        ASSERT_TRUE(run->wait_for_line("The show runs", kShowSeconds)) << run->output();
        ASSERT_TRUE(key_every_track(editor, *run));

        std::vector<int> requests = row.in_save;
        if (row.show_ends_by == ShowEndsBy::Signal) {
            ASSERT_TRUE(run->signal_program(row.in_the_show));
        } else {
            const std::string show =
                wait_for_window(display, kTitle, [](const Geometry& g) { return g.width == 320; }, 60);
            ASSERT_FALSE(show.empty()) << run->output();
            ASSERT_TRUE(press_until(display, *run, show, "Escape", [&](double seconds) {
                return run->wait_for_line(held, seconds);
            })) << run->output();
        }
        ASSERT_TRUE(run->wait_for_line(held, 120)) << run->output();
        const int first = row.show_ends_by == ShowEndsBy::Signal ? row.in_the_show : requests.front();
        if (row.show_ends_by == ShowEndsBy::Escape) {
            ASSERT_TRUE(run->signal_program(first));
            requests.erase(requests.begin());
        }
        ASSERT_TRUE(run->wait_for_text(std::string(platform::stop_signals::name_of(first)) +
                                           ": the run ends once it has finished " + kFinishing +
                                           "; another stop request ends it at once (" + kIfCut + ")\n",
                                       60))
            << run->output();
        for (int signal_number : requests) ASSERT_TRUE(run->signal_program(signal_number));
        const int last = requests.back();
        EXPECT_EQ(run->wait(60), 128 + last) << run->output();
        const std::string output = run->output();
        EXPECT_NE(output.find(std::string(platform::stop_signals::name_of(last)) +
                              ", a second stop request: the run ends now, before it has finished " + kFinishing +
                              "; " + (leaves_a_file ? kIfCut : kIfCutAlways) + "\n"),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

        // Every track file whole, the first one's new bytes whole beside it,
        // if the save had begun that file.
        const Folder folder = track_folder(work.path());
        EXPECT_EQ(folder.neither, 0u) << folder.said;
        if (!leaves_a_file) {
            EXPECT_EQ(folder.old_bytes, tracks.size());
            EXPECT_TRUE(folder.others.empty()) << ::testing::PrintToString(folder.others);
            continue;
        }
        ASSERT_EQ(folder.others.size(), 1u) << ::testing::PrintToString(folder.others);
        EXPECT_EQ(SyncDevice::track_file_of_unfinished(folder.others[0]), "_" + tracks[0] + ".track")
            << folder.others[0];
        EXPECT_EQ(read_file(work.file("data/sync_tracker/" + folder.others[0])), test_support::track_file_bytes(new_keys(0)));
        std::printf("[          ] %-70s %zu of %zu track files whole (%zu old, %zu new), and %s\n", row.what,
                    folder.old_bytes + folder.new_bytes, tracks.size(), folder.old_bytes, folder.new_bytes,
                    folder.others[0].c_str());
    }
}

TEST_F(TrackSaveE2ETest, OneStopRequestDuringAnEditorsSaveLetsItFinishAndTheShutDownsSaveFollows) {
    TempDir work, out;
    FakeSyncEditor editor(kShowSeconds);
    // The editor's save is held at its first file's write until the request
    // came, 11 s more (past the backstop's 10 s) and until the shut-down
    // waits for it; then it writes the rest, and the shut-down's save every
    // file, each flush 120 ms longer.
    std::unique_ptr<ProgramRun> run =
        start(editor, work.path(), out.file("run.txt"),
              {"--hold-at", "track file write", "11", "--hold-until", "editor's save wait", "--track-flush-slower",
               "120"});
    ASSERT_TRUE(run->wait_for_line("The show runs", kShowSeconds)) << run->output();
    ASSERT_TRUE(key_every_track(editor, *run));
    editor.send_save_all();
    ASSERT_TRUE(run->wait_for_line("Held at track file write", 120)) << run->output();
    ASSERT_TRUE(run->signal_program(SIGTERM));

    EXPECT_EQ(run->wait(180), 0) << run->output();
    const std::string output = run->output();
    EXPECT_NE(output.find("The run came to editor's save wait"), std::string::npos) << output;
    EXPECT_NE(output.find("SIGTERM: the run ends once it has finished " + kFinishing +
                          "; another stop request ends it at once (" + kIfCut + ")\n"),
              std::string::npos)
        << output;
    // The editor's save whole, then the shut-down's: each file, and then
    // their folder once.
    EXPECT_NE(output.find("Track file flushes: " + std::to_string(2 * (tracks.size() + 1)) + "\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

    const Folder folder = track_folder(work.path());
    EXPECT_EQ(folder.new_bytes, tracks.size()) << folder.said;
    EXPECT_TRUE(folder.others.empty()) << ::testing::PrintToString(folder.others);
}

TEST_F(TrackSaveE2ETest, ASaveWhoseWritesFailShowsItsBoxAndLeavesEveryTrackFileAsItWas) {
    const std::string caption = "Failed to save sync tracks!";
    for (const char* error : {"ENOSPC", "EIO"}) {
        SCOPED_TRACE(error);
        TempDir work, out;
        FakeSyncEditor editor(kShowSeconds);
        std::unique_ptr<ProgramRun> run =
            start(editor, work.path(), out.file("run.txt"), {"--track-write-fails", error});
        ASSERT_TRUE(run->wait_for_line("The show runs", kShowSeconds)) << run->output();
        ASSERT_TRUE(key_every_track(editor, *run));

        // Escape ends the show, and nothing keeps the box from going up.
        const std::string show = wait_for_window(display, kTitle, [](const Geometry& g) { return g.width == 320; }, 60);
        ASSERT_FALSE(show.empty()) << run->output();
        const std::string shot = screenshot_path(out.path(), std::string("save box ") + error + ".png");
        ASSERT_TRUE(press_until(display, *run, show, "Escape", [&](double seconds) {
            return !wait_for_error_box(display, *run, seconds, shot, caption).id.empty();
        })) << run->output();
        EXPECT_EQ(answer_error_box(display, *run, 60, shot, caption), caption) << run->output();
        EXPECT_EQ(run->wait(60), 0) << run->output();
        EXPECT_EQ(run->output().find("ERROR"), std::string::npos) << run->output();

        const Folder folder = track_folder(work.path());
        EXPECT_EQ(folder.old_bytes, tracks.size()) << folder.said;
        EXPECT_TRUE(folder.others.empty()) << ::testing::PrintToString(folder.others);
    }
}

}  // namespace
