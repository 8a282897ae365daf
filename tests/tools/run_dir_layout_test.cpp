// The file work of the run directory's layout on small folders of its own:
// shell quoting, the record and holding a track folder against it, the text
// of a kept folder, the names, the asset links, the swap, and a whole layout
// and the build's looks after it, with an editing session saving at each of
// their steps.
#include "run_dir_layout.h"
#include "run_dir_parts.h"

#include <limits.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/stop_signals.h"
#include "support/e2e_display.h"
#include "support/test_support.h"
#include "tools/tool_run.h"
#include "util/music/sync.h"
#include "util/music/synctimeline.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

std::string read(const fs::path& path) { return test_support::read_file(path.string()); }

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every ordinary file under `folder`, by its path there, with its bytes.
std::map<std::string, std::string> files_under(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            files[fs::relative(entry.path(), folder).string()] = read(entry.path());
    return files;
}

TEST(RunDirQuoting, APathIsOneWordOfTheShellThatNothingInActsOn) {
    const struct {
        const char* path;
        const char* word;
    } cases[] = {
        {"/run/tidewell/sync_tracker 2026-12-12 10-14-22", "'/run/tidewell/sync_tracker 2026-12-12 10-14-22'"},
        {"/home/$USER/run > x", "'/home/$USER/run > x'"},
        {"/it's/here", "'/it'\\''s/here'"},
        {"", "''"},
    };
    for (const auto& c : cases) EXPECT_EQ(run_dir::quoted(c.path), c.word) << c.path;
}

// ---- The record, and holding a folder against it

const std::vector<SyncTrack> kWritten = {
    {"bpm", {{0, 120.0f, SyncKeyType::Step}}},
    {"jqbxWidthCount", {{16, 3.0f, SyncKeyType::Step}, {32, 4.0f, SyncKeyType::Linear}}},
    {"cameraFoV", {}},
};

// A track folder as a layout writes `kWritten`.
void lay_tracks(const fs::path& folder, const std::vector<SyncTrack>& tracks = kWritten) {
    fs::create_directories(folder);
    for (const SyncTrack& track : tracks) write(folder / ("_" + track.name + ".track"), test_support::track_file_bytes(track.keys));
}

TEST(RunDirRecord, ReadsBackTheTracksThatTheLayoutRecordedAndNothingElse) {
    TempDir dir;
    std::vector<SyncTrack> tracks;
    EXPECT_FALSE(run_dir::read_record(dir.file("none"), &tracks));
    write(dir.file("garbage"), "bpm 0b one step\n");
    EXPECT_FALSE(run_dir::read_record(dir.file("garbage"), &tracks));
    EXPECT_TRUE(tracks.empty());
    fs::create_directories(dir.file("a folder"));
    EXPECT_FALSE(run_dir::read_record(dir.file("a folder"), &tracks));

    write(dir.file("record"), SyncTimeline::format(kWritten));
    ASSERT_TRUE(run_dir::read_record(dir.file("record"), &tracks));
    EXPECT_EQ(run_dir::written_files(tracks), run_dir::written_files(kWritten));
}

TEST(RunDirRecord, AFolderHoldsMoreOnlyWhenItHasWhatWasNotWrittenThere) {
    const fs::path track = "_jqbxWidthCount.track";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> change;
        bool more;
    } cases[] = {
        {"as written", [](const fs::path&) {}, false},
        {"saved again with the same keys", [&](const fs::path& f) { write(f / track, test_support::track_file_bytes(kWritten[1].keys)); },
         false},
        {"a file gone, which a session never does", [&](const fs::path& f) { fs::remove(f / track); }, false},
        {"a key changed",
         [&](const fs::path& f) { write(f / track, test_support::track_file_bytes({{16, 7.0f, SyncKeyType::Step}})); }, true},
        {"another type", [&](const fs::path& f) { write(f / track, test_support::track_file_bytes({{16, 3.0f, 1}, {32, 4.0f, 1}})); },
         true},
        {"a track added", [](const fs::path& f) { write(f / "_sessionOnly.track", test_support::track_file_bytes({})); }, true},
        {"another file", [](const fs::path& f) { write(f / "notes.txt", ""); }, true},
        {"a folder in it", [](const fs::path& f) { fs::create_directories(f / "sync_tracker"); }, true},
        {"a link in place of a file",
         [&](const fs::path& f) {
             fs::rename(f / track, f / "elsewhere");
             fs::create_symlink(f / "elsewhere", f / track);
         },
         true},
        {"a file, not a folder",
         [](const fs::path& f) {
             fs::remove_all(f);
             write(f, "");
         },
         true},
        {"a link to a folder as written",
         [](const fs::path& f) {
             fs::rename(f, f.string() + " real");
             fs::create_directory_symlink(f.string() + " real", f);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path folder = dir.file("sync_tracker");
        lay_tracks(folder);
        c.change(folder);
        EXPECT_EQ(run_dir::holds_more_than(folder, run_dir::written_files(kWritten)), c.more);
    }
}

// ---- The text of a kept folder

TEST(RunDirKeptText, NamesExactlyTheKeysThatDiffer) {
    const std::vector<SyncTrack> reference = {
        {"bpm", {{0, 120.0f, SyncKeyType::Step}}},
        {"fade", {{0, 1.0f, SyncKeyType::Step}, {16, 0.5f, SyncKeyType::Linear}, {20, 0.0f, SyncKeyType::Step}}},
        {"notSaved", {{0, 1.0f, SyncKeyType::Step}}},
    };
    const struct {
        const char* what;
        std::vector<SyncTrack> found;
        const char* text;
    } cases[] = {
        {"the same keys", {reference[0], reference[1]}, ""},
        {"a value typed",
         {{"fade", {{0, 1.0f, 0}, {16, 0.9f, 1}, {20, 0.0f, 0}}}},
         "# track position  value            interpolation\n"
         "  fade  2b        0.9              linear\n"},
        {"another interpolation",
         {{"bpm", {{0, 120.0f, SyncKeyType::Smoothstep}}}},
         "# track position  value            interpolation\n"
         "  bpm   0b        120              smooth\n"},
        {"a key put and one removed",
         {{"fade", {{0, 1.0f, 0}, {13, 0.75f, 1}, {16, 0.5f, 1}}}},
         "# track position  value            interpolation\n"
         "  fade  13        0.75             linear\n"
         "# 1 key of these tracks before that these files do not hold. A save writes a track's keys\n"
         "# whole, as the editor's document has them: that document lacked these keys, or deleted them.\n"
         "#  fade  20        0                step\n"},
        {"keys of two tracks that the editor's document lacked, counted",
         {{"bpm", {}}, {"fade", {{16, 0.5f, 1}}}},
         "# 3 keys of these tracks before that these files do not hold. A save writes a track's keys\n"
         "# whole, as the editor's document has them: that document lacked these keys, or deleted them.\n"
         "#  bpm   0b        120              step\n"
         "#  fade  0b        1                step\n"
         "#  fade  20        0                step\n"},
        {"a track the reference has no file for, with and without keys",
         {{"extra", {{8, -2.5f, 0}}}, {"empty", {}}},
         "# track position  value            interpolation\n"
         "  extra 1b        -2.5             step\n"
         "  empty\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run_dir::differing_keys(c.found, reference), c.text);
    }
}

TEST(RunDirKeptText, ListsTheDifferingKeysFirstThenEveryTrackAndWhatIsNoTrackFile) {
    TempDir dir;
    const fs::path folder = dir.file("kept");
    std::vector<SyncTrack> saved = kWritten;
    saved[1].keys[0].value = 7.0f;
    lay_tracks(folder, saved);
    write(folder / "_broken.track", std::string("\x02\0\0\0\0", 5));
    write(folder / "notes.txt", "");
    fs::create_directories(folder / "sub");

    const std::string text = run_dir::kept_folder_text(folder, kWritten, "what the last layout wrote");
    const std::string differing = "# track          position  value            interpolation\n"
                                  "  jqbxWidthCount 2b        7                step\n";
    const std::string expected_start = "# The keys that differ from what the last layout wrote,\n# a line each "
                                       "(README.md, \"Sync timelines\", says how to take them in):\n" +
                                       differing + "\n";
    EXPECT_EQ(text.substr(0, expected_start.size()), expected_start);
    // The whole timeline below, as the dump prints it, after a comment for
    // each entry that is no readable track file.
    std::vector<SyncTrack> sorted = saved;
    std::sort(sorted.begin(), sorted.end(), [](const SyncTrack& a, const SyncTrack& b) { return a.name < b.name; });
    const std::string whole = SyncTimeline::format(sorted);
    ASSERT_GE(text.size(), whole.size());
    EXPECT_EQ(text.substr(text.size() - whole.size()), whole);
    for (const char* note : {"# _broken.track: corrupt track file", "# notes.txt: not named _<track>.track",
                             "# sub: a folder, not a track file"})
        EXPECT_NE(text.find(note), std::string::npos) << note << " in\n" << text;
    // What it reads as a timeline is the saved tracks.
    std::vector<SyncTrack> back;
    std::string error;
    ASSERT_TRUE(SyncTimeline::parse(text.substr(expected_start.size()), &back, &error)) << error;
    EXPECT_EQ(run_dir::written_files(back), run_dir::written_files(saved));
}

// ---- Names

TEST(RunDirNames, AKeptFolderIsNamedForWhenItWasSavedThenNumbered) {
    const platform::LocalTime when{2026, 12, 2, 9, 5, 7, 999};
    EXPECT_EQ(run_dir::kept_name(when, 1), "sync_tracker 2026-12-02 09-05-07");
    EXPECT_EQ(run_dir::kept_name(when, 2), "sync_tracker 2026-12-02 09-05-07 (2)");
    EXPECT_EQ(run_dir::kept_name(when, 12), "sync_tracker 2026-12-02 09-05-07 (12)");
}

// ---- The links

TEST(RunDirLinks, OnlyALinkIntoTheSourceDataOrOneWhoseTargetIsGoneIsAnEarlierBuilds) {
    TempDir dir;
    const fs::path source_data = dir.file("tree/data"), other = dir.file("other checkout/data/music");
    fs::create_directories(source_data / "music");
    fs::create_directories(source_data / "common");
    fs::create_directories(other);
    fs::create_directories(dir.file("tree/database/music"));
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        run_dir::AssetPlace place;
    } cases[] = {
        {"nothing there", [](const fs::path&) {}, run_dir::AssetPlace::Free},
        {"the link the build makes", [&](const fs::path& p) { fs::create_directory_symlink(source_data / "music", p); },
         run_dir::AssetPlace::BuildsLink},
        {"a link to another folder of the source's data",
         [&](const fs::path& p) { fs::create_directory_symlink(source_data / "common", p); },
         run_dir::AssetPlace::BuildsLink},
        {"a relative link into the source's data",
         [&](const fs::path& p) { fs::create_directory_symlink("../../tree/data/music", p); },
         run_dir::AssetPlace::BuildsLink},
        {"a link to where the tree was before it moved",
         [](const fs::path& p) { fs::create_directory_symlink("/where/the/tree/was/data/music", p); },
         run_dir::AssetPlace::BuildsLink},
        {"a link to another checkout's data/music, which is there",
         [&](const fs::path& p) { fs::create_directory_symlink(other, p); }, run_dir::AssetPlace::InTheWay},
        {"a link to a folder beside data/ whose name begins the same",
         [&](const fs::path& p) { fs::create_directory_symlink(dir.file("tree/database/music"), p); },
         run_dir::AssetPlace::InTheWay},
        {"a link to the source's data/ itself",
         [&](const fs::path& p) { fs::create_directory_symlink(source_data, p); }, run_dir::AssetPlace::InTheWay},
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }, run_dir::AssetPlace::InTheWay},
        {"a file", [](const fs::path& p) { write(p, "mine"); }, run_dir::AssetPlace::InTheWay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path run_data = dir.file("run/data");
        fs::remove_all(run_data);
        fs::create_directories(run_data);
        c.make(run_data / "music");
        EXPECT_EQ(run_dir::asset_place(run_data / "music", source_data), c.place);
        // Named with a trailing "/" the source's data/ is the same folder.
        EXPECT_EQ(run_dir::asset_place(run_data / "music", source_data.string() + "/"), c.place);
    }
}

TEST(RunDirLinks, AMovedLinkIsGivenTheTargetThatLeadsWhereItLed) {
    const struct {
        const char* what;
        const char* target;
        int levels;  // folders between data/ and the link
        const char* moved;
    } cases[] = {
        {"the track folder, a link to a folder beside it", "mytracks", 0, "data/mytracks"},
        {"the track folder, a link to the run directory's", "../tracks", 0, "data/../tracks"},
        {"the track folder, an absolute link", "/home/me/tracks", 0, "/home/me/tracks"},
        {"a file in it, a link to a file in data/", "../mybpm.track", 1, "../data/mybpm.track"},
        {"a file in it, a link beyond data/", "../../x/y.track", 1, "../data/../x/y.track"},
        {"a file in it, a link written roundabout", "sub/../../mybpm.track", 1, "../data/mybpm.track"},
        {"a file in it, a link to a file beside it", "_bpm.track", 1, "_bpm.track"},
        {"a file in it, a link that leaves and comes back", "sub/../_bpm.track", 1, "sub/../_bpm.track"},
        {"a file in a folder in it, a link to a file above", "../_bpm.track", 2, "../_bpm.track"},
        {"a file in a folder in it, a link to data/", "../../notes", 2, "../../data/notes"},
    };
    for (const auto& c : cases) EXPECT_EQ(run_dir::moved_target(c.target, c.levels), fs::path(c.moved)) << c.what;
}

// ---- The swap

TEST(RunDirSwap, TheNewFolderComesInWholeAndWhatWasThereIsDisplacedWhole) {
    const auto not_supported = [](const std::string&, const std::string&) {
        return std::make_error_code(std::errc::not_supported);
    };
    const struct {
        const char* what;
        std::function<void(const fs::path&)> there;  // what is at the target before
        bool in_steps;                               // a file system that cannot swap in one step
        bool save_between;                           // a save makes the target again between two renames
        size_t displaced;
    } cases[] = {
        {"nothing there", [](const fs::path&) {}, false, false, 0},
        {"a folder", [](const fs::path& t) { write(t / "_a.track", "old"); }, false, false, 1},
        {"a file", [](const fs::path& t) { write(t, "a file"); }, false, false, 1},
        {"a link", [](const fs::path& t) { fs::create_directory_symlink("/nowhere", t); }, false, false, 1},
        {"a folder, in steps", [](const fs::path& t) { write(t / "_a.track", "old"); }, true, false, 1},
        {"a folder, in steps, a save between", [](const fs::path& t) { write(t / "_a.track", "old"); }, true, true,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path staging = dir.file(".sync_tracker.new-abcdef"), target = dir.file("sync_tracker");
        write(staging / "_a.track", "new");
        c.there(target);
        const std::map<std::string, std::string> before = files_under(dir.path());
        run_dir::SwapSeams seams;
        if (c.in_steps) seams.exchange = not_supported;
        bool saved = false;
        if (c.save_between)
            seams.between = [&] {
                if (saved) return;
                saved = true;
                write(target / "_saved.track", "saved");
            };
        const run_dir::Swap swap = run_dir::swap_in(staging.string(), target.string(), seams);
        ASSERT_FALSE(swap.error) << swap.error.message();
        EXPECT_EQ(swap.displaced.size(), c.displaced);
        EXPECT_EQ(files_under(target), (std::map<std::string, std::string>{{"_a.track", "new"}}));
        // Everything that was there, and the save, is in a displaced path.
        std::map<std::string, std::string> displaced;
        for (const std::string& path : swap.displaced) {
            if (fs::is_symlink(path)) {
                EXPECT_EQ(fs::read_symlink(path), "/nowhere");
                continue;
            }
            if (!fs::is_directory(path)) {
                displaced["sync_tracker"] = read(path);
                continue;
            }
            for (const auto& [name, bytes] : files_under(path)) displaced["sync_tracker/" + name] = bytes;
        }
        std::map<std::string, std::string> expected;
        for (const auto& [name, bytes] : before)
            if (name.rfind("sync_tracker", 0) == 0) expected[name] = bytes;
        if (saved) expected["sync_tracker/_saved.track"] = "saved";
        EXPECT_EQ(displaced, expected);
    }
}

// ---- The layout

class RunDirLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"common", "music", "productions/tidewell"})
            fs::create_directories(source.file("data/") + folder);
        layout.source = source.path();
        layout.run = run();
        layout.tracks = kWritten;
    }

    std::string run() const { return work.file("run/tidewell"); }
    fs::path tracks() const { return fs::path(run()) / "data/sync_tracker"; }

    int lay_out(const run_dir::StepHook& hook = nullptr) {
        std::ostringstream out, err;
        const int status = run_dir::lay_out(layout, out, err, hook);
        said = out.str() + err.str();
        return status;
    }

    // The build's last look, once the archive is packed; what it says is
    // added to `said`.
    int keep_saves(const run_dir::StepHook& hook = nullptr) {
        std::ostringstream out, err;
        const int status = run_dir::keep_saves(run(), out, err, hook);
        said += out.str() + err.str();
        return status;
    }

    // The folders of the run directory that layouts kept.
    std::vector<std::string> kept() const { return tool_run::kept_in(run()); }

    // A session's save of every track, each with a key of its own, as the
    // program writes one: the files one after another, in the tracks'
    // order. `save_files` writes those of `session[from, to)`.
    std::vector<SyncTrack> session_tracks(float value) const {
        std::vector<SyncTrack> session = kWritten;
        for (SyncTrack& track : session) track.keys.push_back({64, value, SyncKeyType::Linear});
        return session;
    }
    void save_files(const std::vector<SyncTrack>& session, size_t from, size_t to) {
        ASSERT_TRUE(let_the_file_clock_tick());
        for (size_t i = from; i < to; ++i)
            ASSERT_EQ(SyncDevice::save_track_file(session[i], SyncDevice::track_path(tracks().string() + "/",
                                                                                      session[i].name)),
                      0);
    }

    // Waits until a file written now is stamped later than every file
    // written so far. Some file systems stamp every file written within one
    // tick of the kernel's clock alike (a few milliseconds; a second on some),
    // which the steps a test runs back to back may well be, and an author's
    // saves, a build and its looks never are: the layout tells their order
    // by when each file was written. False when the stamps stop for 10 s.
    bool let_the_file_clock_tick() const {
        const fs::path probe = work.file("file-clock");
        write(probe, "");
        const auto before = fs::last_write_time(probe);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            write(probe, "");
            if (fs::last_write_time(probe) > before) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // What a build with the sync-tracker client does when the editor asks it
    // to save: the track folder made again if it is not there, and every
    // track file written; here one track, with a key of its own.
    void save_session() {
        std::unique_ptr<SyncDevice> session = SyncDevice::create(tracks().string() + "/", 1);
        session->tracks.push_back(std::make_unique<SyncTrack>(kSessionTrack));
        ASSERT_EQ(session->save_all(), 0);
    }
    const SyncTrack kSessionTrack{"sessionOnly", {{8, 42.125f, SyncKeyType::Linear}}};

    TempDir source, work;
    run_dir::Layout layout;
    std::string said;
};

TEST_F(RunDirLayoutTest, ASaveAtAnyStepOfTheLayoutIsKeptByteForByteAndNothingIsNested) {
    // The steps a layout goes through, each announced before it runs.
    std::vector<std::string> steps;
    ASSERT_EQ(lay_out([&](const std::string& step) { steps.push_back(step); }), 0) << said;
    ASSERT_GE(steps.size(), 3u);
    const std::string saved_bytes = test_support::track_file_bytes(kSessionTrack.keys);
    const struct {
        const char* what;
        std::function<void()> before;
        bool edited;
    } starts[] = {
        {"the track folder as laid out", [] {}, false},
        {"an earlier session's edit there",
         [this] { write(tracks() / "_bpm.track", test_support::track_file_bytes({{0, 140.0f, SyncKeyType::Step}})); }, true},
        {"no track folder", [this] { fs::remove_all(tracks()); }, false},
    };
    for (const auto& start : starts)
        for (const std::string& at : steps) {
            SCOPED_TRACE(std::string(start.what) + ", a save at the step \"" + at + "\"");
            fs::remove_all(run());
            layout.tracks = kWritten;
            ASSERT_EQ(lay_out(), 0) << said;
            write(run() + "/Wembrel - tidewell.01.avi", "a recording");
            start.before();
            const std::map<std::string, std::string> edits =
                start.edited ? files_under(tracks()) : std::map<std::string, std::string>{};

            layout.tracks[1].keys[0].value = 5.0f;  // the timeline changed
            ASSERT_EQ(lay_out([&](const std::string& step) {
                          if (step == at) save_session();
                      }),
                      0)
                << said;

            // The save is in the track folder or in a kept one, byte for
            // byte; no folder holds another.
            const auto saved_in = [&](bool track_folder_too) {
                std::vector<fs::path> holders;
                if (track_folder_too) holders.push_back(tracks());
                for (const std::string& name : kept()) holders.push_back(fs::path(run()) / name);
                bool found = false;
                for (const fs::path& folder : holders) {
                    found = found || read(folder / "_sessionOnly.track") == saved_bytes;
                    for (const auto& entry : fs::directory_iterator(folder))
                        EXPECT_FALSE(entry.is_directory()) << entry.path();
                }
                return found;
            };
            EXPECT_TRUE(saved_in(true)) << said;
            // The earlier edit is kept whole, the user's file stays, and no
            // folder of the layout's own is left behind.
            if (start.edited) {
                bool whole = false;
                for (const std::string& name : kept()) {
                    std::map<std::string, std::string> files = files_under(fs::path(run()) / name);
                    files.erase("_sessionOnly.track");
                    whole = whole || files == edits;
                }
                EXPECT_TRUE(whole) << said;
            }
            EXPECT_EQ(read(run() + "/Wembrel - tidewell.01.avi"), "a recording");
            for (const auto& entry : fs::directory_iterator(run() + "/data"))
                EXPECT_NE(entry.path().filename().string().rfind(".sync_tracker.new-", 0), 0u) << entry.path();
            // A save that went into the new folder is the next layout's to
            // keep.
            ASSERT_EQ(lay_out(), 0) << said;
            EXPECT_TRUE(saved_in(false)) << said;
        }
}

TEST_F(RunDirLayoutTest, AFolderThatABuildCutShortAtItsLayoutLeftIsHeldLikeADisplacedOne) {
    ASSERT_EQ(lay_out(), 0) << said;
    // A staging folder never swapped in (what this layout writes), and one
    // that a swap displaced, with a session's save in it.
    lay_tracks(run() + "/data/.sync_tracker.new-aaaaaa");
    lay_tracks(run() + "/data/.sync_tracker.new-bbbbbb");
    write(run() + "/data/.sync_tracker.new-bbbbbb/_sessionOnly.track", test_support::track_file_bytes(kSessionTrack.keys));
    write(run() + "/data/.sync_tracker.written.new-cccccc", "half a record");
    ASSERT_EQ(lay_out(), 0) << said;
    ASSERT_EQ(kept().size(), 1u) << said;
    EXPECT_EQ(read(fs::path(run()) / kept()[0] / "_sessionOnly.track"), test_support::track_file_bytes(kSessionTrack.keys));
    EXPECT_NE(said.find(".sync_tracker.new-bbbbbb' (left by a build cut short)"), std::string::npos) << said;
    for (const auto& entry : fs::directory_iterator(run() + "/data"))
        for (const char* left : {".sync_tracker.new-", ".sync_tracker.written.new-"})
            EXPECT_NE(entry.path().filename().string().rfind(left, 0), 0u) << entry.path();
}

// A build killed at its last look, just after the look swapped a new track
// folder in, leaves the one it displaced, with a session's save, under the
// name of the look's own: the next build keeps it, and says who left it.
TEST_F(RunDirLayoutTest, AFolderThatABuildCutShortAtALookLeftIsKeptAndToldAsABuildsLeftover) {
    ASSERT_EQ(lay_out(), 0) << said;
    save_session();
    struct Killed {};
    EXPECT_THROW(keep_saves([](const std::string& step) {
                     if (step == "record") throw Killed{};
                 }),
                 Killed);
    EXPECT_TRUE(kept().empty()) << said;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(run() + "/data"))
        if (entry.path().filename().string().rfind(".sync_tracker.new-", 0) == 0)
            left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);

    ASSERT_EQ(lay_out(), 0) << said;
    ASSERT_EQ(kept().size(), 1u) << said;
    EXPECT_EQ(read(fs::path(run()) / kept()[0] / "_sessionOnly.track"), test_support::track_file_bytes(kSessionTrack.keys));
    EXPECT_NE(said.find(run_dir::quoted(run() + "/data/" + left[0]) +
                        " (left by a build cut short) held track files that the last layout did not write there"),
              std::string::npos)
        << said;
}

// A save holds the track folder it began in open, and renames its file into
// it even once a build has swapped another one in: a file that comes into
// the folder displaced between the look that found it as written and its
// removal keeps it, kept whole and told, under a name the look read or a
// new one, and so in a folder that a build cut short left.
TEST_F(RunDirLayoutTest, ASaveThatComesIntoADisplacedFolderAfterItsLookIsKeptAndTold) {
    const SyncTrack saved{"bpm", {{0, 130.0f, SyncKeyType::Step}, {64, 150.0f, SyncKeyType::Linear}}};
    const struct {
        const char* what;
        const SyncTrack* track;
        bool left_by_a_build_cut_short;
    } cases[] = {
        {"a new file under a name the look read", &saved, false},
        {"a file of a name the look did not find", &kSessionTrack, false},
        {"a new file under a name the look read, in a folder a build cut short left", &saved, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(run());
        ASSERT_EQ(lay_out(), 0) << said;
        if (c.left_by_a_build_cut_short) lay_tracks(run() + "/data/.sync_tracker.new-bbbbbb");
        // The layout removes the folder it displaced first, then the one
        // left: the save goes into the one removed at that step.
        const int at = c.left_by_a_build_cut_short ? 2 : 1;
        int removals = 0;
        fs::path into;
        ASSERT_EQ(lay_out([&](const std::string& step) {
                      if (step != "remove" || ++removals != at) return;
                      for (const auto& entry : fs::directory_iterator(run() + "/data"))
                          if (entry.path().filename().string().rfind(".sync_tracker.new-", 0) == 0)
                              into = entry.path();
                      ASSERT_EQ(SyncDevice::save_track_file(*c.track, SyncDevice::track_path(into.string() + "/",
                                                                                            c.track->name)),
                                0);
                  }),
                  0)
            << said;
        ASSERT_EQ(removals, at) << said;

        // Kept as it was once the save's file came in, the save's file with
        // the layout's others; and told.
        std::map<std::string, std::string> expected;
        for (const SyncTrack& track : kWritten)
            expected["_" + track.name + ".track"] = test_support::track_file_bytes(track.keys);
        expected["_" + c.track->name + ".track"] = test_support::track_file_bytes(c.track->keys);
        ASSERT_EQ(kept().size(), 1u) << said;
        const fs::path aside = fs::path(run()) / kept()[0];
        EXPECT_EQ(files_under(aside), expected) << said;
        const std::string what = c.left_by_a_build_cut_short
                                     ? run_dir::quoted(into.string()) + " (left by a build cut short)"
                                     : run_dir::quoted(tracks().string());
        EXPECT_NE(said.find(what +
                            " held track files that the last layout did not write there (an editing session's saves), "
                            "kept, as it was, in:\n  " +
                            run_dir::quoted(aside.string()) + "\n"),
                  std::string::npos)
            << said;
        EXPECT_FALSE(run_dir::holds_more_than(tracks(), run_dir::written_files(kWritten)));
        for (const auto& entry : fs::directory_iterator(run() + "/data"))
            EXPECT_NE(entry.path().filename().string().rfind(".sync_tracker.new-", 0), 0u) << entry.path();
    }
}

// A save cut short as it wrote a track file (a second stop request, a kill)
// leaves the file it was writing beside the track file: the next build's
// layout, or its look once the archive is packed, keeps the folder with it
// as it was, says so and what is known of it, and does not read it as a
// track; the keys of one that holds a whole track file (a save cut at its
// flush or its rename) are listed apart. A save that a look finds still
// writing goes whole into the folder kept.
TEST_F(RunDirLayoutTest, WhatASaveHadNotFinishedWritingIsKeptAndToldAndNotReadAsATrack) {
    const SyncTrack saved{"bpm", {{0, 130.0f, SyncKeyType::Step}, {64, 150.0f, SyncKeyType::Linear}}};
    const SyncTrack later{"bpm", {{0, 90.0f, SyncKeyType::Step}}};
    const std::string laid_out = test_support::track_file_bytes(kWritten[0].keys);
    const std::string only_unfinished =
        " held what a save had not finished writing, and otherwise only what the last layout wrote there, kept, as "
        "it was, in:\n  ";
    const std::string saves = " held track files that the last layout did not write there (an editing session's "
                              "saves), kept, as it was, in:\n  ";
    const std::string newest = "a whole track file, the only copy of the keys that save wrote for bpm, listed in the "
                               "text; _bpm.track beside it holds what it held before that save";
    enum class Next { Layout, Look, LookWhileItWrites };
    const struct {
        const char* what;
        Next next;
        size_t left;      // the bytes of it that the save wrote before it was cut
        bool later_save;  // a later save wrote the track file since
        std::string known, held;
    } cases[] = {
        {"cut at its rename, the next layout", Next::Layout, std::string::npos, false, newest, only_unfinished},
        {"cut at its rename, a look", Next::Look, std::string::npos, false, newest, only_unfinished},
        {"cut as it wrote", Next::Layout, 13, false,
         "13 bytes, not a whole track file; _bpm.track beside it holds what it held before that save",
         only_unfinished},
        {"cut at its rename, a later save", Next::Layout, std::string::npos, true,
         "a whole track file, its keys listed in the text; _bpm.track beside it was written after it, by a later "
         "save",
         saves},
        {"still writing as a look keeps the folder", Next::LookWhileItWrites, std::string::npos, false, newest,
         only_unfinished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(run());
        ASSERT_EQ(lay_out(), 0) << said;
        const std::string path = (tracks() / "_bpm.track").string();
        // The save held where it writes the file: the folder as a save cut
        // short there leaves it, or a look then.
        std::string unfinished, unfinished_bytes;
        int looked = -1;
        platform::stop_signals::set_pause_hook([&](const char* where) {
            // Once: the look writes track files too.
            if (std::string(where) != "track file write" || !unfinished.empty()) return;
            for (const auto& entry : fs::directory_iterator(tracks()))
                if (!SyncDevice::track_file_of_unfinished(entry.path().filename().string()).empty()) {
                    unfinished = entry.path().filename().string();
                    unfinished_bytes = read(entry.path());
                }
            if (c.next == Next::LookWhileItWrites) looked = keep_saves();
        });
        said.clear();
        // The build tells the save's file from the track file by when each
        // was written.
        ASSERT_TRUE(let_the_file_clock_tick());
        const int saved_status = SyncDevice::save_track_file(saved, path);
        platform::stop_signals::set_pause_hook(nullptr);
        ASSERT_EQ(saved_status, 0);
        ASSERT_EQ(unfinished_bytes, test_support::track_file_bytes(saved.keys)) << unfinished;
        unfinished_bytes = unfinished_bytes.substr(0, c.left);
        if (c.next != Next::LookWhileItWrites) {
            write(path, laid_out);
            ASSERT_TRUE(let_the_file_clock_tick());
            write(tracks() / unfinished, unfinished_bytes);
            if (c.later_save) {
                ASSERT_TRUE(let_the_file_clock_tick());
                ASSERT_EQ(SyncDevice::save_track_file(later, path), 0);
            }
            ASSERT_EQ(c.next == Next::Layout ? lay_out() : keep_saves(), 0) << said;
        } else {
            ASSERT_EQ(looked, 0) << said;
        }

        ASSERT_EQ(kept().size(), 1u) << said;
        const fs::path aside = fs::path(run()) / kept()[0];
        const std::string bpm = test_support::track_file_bytes((c.later_save ? later : saved).keys);
        if (c.next == Next::LookWhileItWrites) {
            // The save put its file in place in the folder it began it in.
            EXPECT_EQ(files_under(aside), (std::map<std::string, std::string>{
                                              {"_bpm.track", bpm},
                                              {"_cameraFoV.track", test_support::track_file_bytes(kWritten[2].keys)},
                                              {"_jqbxWidthCount.track", test_support::track_file_bytes(kWritten[1].keys)}}));
        } else {
            EXPECT_EQ(read(aside / unfinished), unfinished_bytes);
            EXPECT_EQ(read(aside / "_bpm.track"), c.later_save ? bpm : laid_out);
        }
        EXPECT_FALSE(run_dir::holds_more_than(tracks(), run_dir::written_files(kWritten)));
        EXPECT_NE(said.find(c.held + run_dir::quoted(aside.string()) + "\n"), std::string::npos) << said;
        EXPECT_NE(said.find("It holds what a save had not finished writing as the folder was kept, not read as a "
                            "track:\n  " +
                            run_dir::quoted((aside / unfinished).string()) + "\n    " + c.known + "\n"),
                  std::string::npos)
            << said;
        const std::string text = read(aside.string() + ".txt");
        std::string known_below = c.known;
        if (const size_t at = known_below.find("listed in the text"); at != std::string::npos)
            known_below.replace(at, std::strlen("listed in the text"), "listed below");
        EXPECT_NE(text.find("\n# " + unfinished + ": what a save had not finished writing for _bpm.track as the "
                            "folder was kept, not read as a track:\n#   " +
                            known_below + "\n"),
                  std::string::npos)
            << text;
        // Its keys are no track's; those of a whole one are listed apart,
        // last.
        const std::string keys = "\n# The keys of " + unfinished +
                                 ", which a save had not put in place of _bpm.track:\n" + SyncTimeline::format({saved});
        if (c.left == std::string::npos) {
            EXPECT_EQ(text.size() - std::min(text.size(), keys.size()), text.find(keys)) << text;
            EXPECT_EQ(text.find("150"), text.find(keys) + keys.find("150")) << text;
        } else {
            EXPECT_EQ(text.find("150"), std::string::npos) << text;
        }
    }
}

TEST_F(RunDirLayoutTest, WhatItKeptItWritesBesideTheFolderAndNamesQuoted) {
    ASSERT_EQ(lay_out(), 0) << said;
    write(tracks() / "_jqbxWidthCount.track", test_support::track_file_bytes({{16, 0.9f, SyncKeyType::Step}, {32, 4.0f, 1}}));
    // Laid out and edited a while before the build.
    for (const auto& entry : fs::directory_iterator(tracks()))
        fs::last_write_time(entry.path(), fs::last_write_time(entry.path()) - std::chrono::minutes(10));
    // The name is taken by a text of the user's: the folder and its text are
    // named past it, and the user's stays as it was.
    const platform::LocalTime when = [&] {
        platform::LocalTime t{};
        platform::modification_time((tracks() / "_jqbxWidthCount.track").string(), &t);
        return t;
    }();
    const fs::path first = fs::path(run()) / run_dir::kept_name(when, 1);
    write(first.string() + ".txt", "the user's");
    ASSERT_EQ(lay_out(), 0) << said;

    const fs::path aside = fs::path(run()) / run_dir::kept_name(when, 2);
    ASSERT_EQ(kept(), std::vector<std::string>{aside.filename().string()}) << said;
    EXPECT_EQ(read(first.string() + ".txt"), "the user's");
    const std::string text = read(aside.string() + ".txt");
    EXPECT_NE(text.find("\n  jqbxWidthCount 2b        0.9              step\n\n"), std::string::npos) << text;
    EXPECT_EQ(said, run_dir::quoted(tracks().string()) +
                        " held track files that the last layout did not write there (an editing session's saves), "
                        "kept, as it was, in:\n  " +
                        run_dir::quoted(aside.string()) +
                        "\nWhat they hold, as timeline text (first the keys that differ from the last layout's):\n  " +
                        run_dir::quoted(aside.string() + ".txt") + "\n");
}

TEST_F(RunDirLayoutTest, TheLastLookKeepsASaveThatCameAfterTheSwapUntilALaterSaveCouldReplaceIt) {
    // Nothing laid out: nothing to look at, nothing made, nothing said.
    EXPECT_EQ(keep_saves(), 0);
    EXPECT_FALSE(fs::exists(run())) << said;
    EXPECT_EQ(said, "");

    // Nothing saved since the layout: nothing to do, and only when it
    // looked to say.
    ASSERT_EQ(lay_out(), 0) << said;
    ASSERT_EQ(keep_saves(), 0);
    const std::string look = tool_run::last_look(said, run_dir::quoted(tracks().string()));
    EXPECT_NE(look, "") << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_TRUE(kept().empty());

    // A session's save while the archive is packed, then the last look.
    const std::vector<SyncTrack> first = session_tracks(1.5f);
    save_files(first, 0, first.size());
    const std::map<std::string, std::string> saved = files_under(tracks());
    said.clear();
    ASSERT_EQ(keep_saves(), 0) << said;
    ASSERT_EQ(kept().size(), 1u) << said;
    const fs::path aside = fs::path(run()) / kept()[0];
    EXPECT_EQ(files_under(aside), saved);
    const std::string kept_it =
        run_dir::quoted(tracks().string()) +
        " held track files that the last layout did not write there (an editing session's saves), "
        "kept, as it was, in:\n  " +
        run_dir::quoted(aside.string()) +
        "\nWhat they hold, as timeline text (first the keys that differ from the last layout's):\n  " +
        run_dir::quoted(aside.string() + ".txt") + "\n";
    EXPECT_EQ(said.substr(0, kept_it.size()), kept_it);
    EXPECT_NE(tool_run::last_look(said.substr(kept_it.size()), run_dir::quoted(tracks().string())), "") << said;
    // The track folder is the layout's again.
    EXPECT_EQ(run_dir::holds_more_than(tracks(), run_dir::written_files(layout.tracks)), false);
    EXPECT_EQ(files_under(tracks()).size(), layout.tracks.size());

    // The next session's save replaces the files in the track folder, and
    // the next build keeps that too: the first save is still whole.
    save_files(session_tracks(2.5f), 0, first.size());
    ASSERT_EQ(lay_out(), 0) << said;
    EXPECT_EQ(kept().size(), 2u) << said;
    EXPECT_EQ(files_under(aside), saved);
}

TEST_F(RunDirLayoutTest, TheBuildLooksAgainWhileALookFindsASaveAtMostThriceAndSaysWhenItLastLooked) {
    // Saves of every track, a value of their own each, made at steps of the
    // looks: (the number of the look, the step).
    using Step = std::pair<int, std::string>;
    const struct {
        const char* what;
        std::vector<Step> saves;
        size_t kept;  // folders the looks keep
        Step last;    // the step after which the moment it gives was taken
        bool left;    // a save is left in the track folder for the next build
    } cases[] = {
        {"nothing saved", {}, 0, {1, "look"}, false},
        {"a save before the looks", {{1, "look"}}, 1, {2, "look"}, false},
        {"that, and another while the first look keeps it", {{1, "look"}, {1, "hold"}}, 2, {3, "look"}, false},
        {"a session saving again and again, which cannot hold the build",
         {{1, "look"}, {1, "hold"}, {2, "hold"}, {3, "hold"}},
         3,
         {3, "swap"},
         true},
    };
    // "2026-12-12 10:14:22.917", as the line gives a moment: the texts of
    // two moments of one day compare as the moments do.
    const auto now = [] {
        const platform::LocalTime t = platform::local_time_now();
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second, t.millisecond);
        return std::string(text);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(run());
        ASSERT_EQ(lay_out(), 0) << said;
        std::vector<std::vector<SyncTrack>> saves;
        std::vector<std::pair<Step, std::string>> steps;  // each step of the looks, when it came
        int look = 0;
        said.clear();
        ASSERT_EQ(keep_saves([&](const std::string& step) {
                      if (step == "look") ++look;
                      steps.push_back({{look, step}, now()});
                      if (std::find(c.saves.begin(), c.saves.end(), Step{look, step}) == c.saves.end()) return;
                      saves.push_back(session_tracks(10.0f + static_cast<float>(saves.size())));
                      save_files(saves.back(), 0, saves.back().size());
                  }),
                  0)
            << said;
        steps.push_back({{0, "returned"}, now()});

        // Each save is kept as it was, a folder each in the order they came,
        // but one left in the track folder.
        const auto files_of = [](const std::vector<SyncTrack>& save) {
            std::map<std::string, std::string> files;
            for (const SyncTrack& track : save) files["_" + track.name + ".track"] = test_support::track_file_bytes(track.keys);
            return files;
        };
        const std::vector<std::string> folders = kept();
        ASSERT_EQ(folders.size(), c.kept) << said;
        ASSERT_EQ(saves.size(), c.kept + (c.left ? 1 : 0)) << said;
        for (size_t i = 0; i < folders.size(); ++i)
            EXPECT_EQ(files_under(fs::path(run()) / folders[i]), files_of(saves[i])) << folders[i];
        if (c.left) {
            EXPECT_EQ(files_under(tracks()), files_of(saves.back()));
        } else {
            EXPECT_FALSE(run_dir::holds_more_than(tracks(), run_dir::written_files(layout.tracks)));
        }

        // It ends by saying when it last looked: after that step, before the
        // next.
        const std::string moment = tool_run::last_look(said, run_dir::quoted(tracks().string()));
        ASSERT_NE(moment, "") << said;
        const auto at = std::find_if(steps.begin(), steps.end(), [&](const auto& s) { return s.first == c.last; });
        ASSERT_NE(at, steps.end());
        ASSERT_NE(at + 1, steps.end());
        EXPECT_LE(at->second, moment) << said;
        EXPECT_LE(moment, (at + 1)->second) << said;
        EXPECT_EQ(said.find(" last looked at "), said.rfind(" last looked at ")) << said;

        // What it left, the next build keeps.
        ASSERT_EQ(lay_out(), 0) << said;
        EXPECT_EQ(kept().size(), c.kept + (c.left ? 1 : 0)) << said;
    }
}

TEST_F(RunDirLayoutTest, ASaveThatASwapMayHaveSplitIsToldInBothFoldersThatHoldIt) {
    // The part of the save (files [from, to)) written at a step of the
    // layout ("end": after its last step), or of the build's looks after it
    // (the step after the number of the look, "1 hold"); a next build
    // follows.
    enum Phase { Layout, Look };
    struct Part {
        Phase phase;
        const char* step;
        size_t from, to;
    };
    const struct {
        const char* what;
        size_t earlier;         // the files [0, earlier) of a save an hour before the build
        bool first_as_laid_out;  // the save leaves the first track as the layout wrote it
        std::vector<Part> parts;
        // Of the folders kept, in the order they were written: whether each
        // says that a save's later files may be elsewhere, and its earlier.
        std::vector<std::pair<bool, bool>> notes;
    } cases[] = {
        {"a save being written at the swap",
         0,
         false,
         {{Layout, "swap", 0, 1}, {Layout, "hold", 1, 3}},
         {{true, false}, {false, true}}},
        {"a whole save, then the next one being written at the swap, as an editor saving again and again",
         0,
         false,
         {{Layout, "staging", 0, 3}, {Layout, "swap", 0, 1}, {Layout, "hold", 1, 3}},
         {{true, false}, {false, true}}},
        {"one whose later files came after the layout had looked at the new folder",
         0,
         false,
         {{Layout, "swap", 0, 1}, {Layout, "end", 1, 3}},
         {{true, false}, {false, true}}},
        {"one being written at the swaps of the layout and of the build's first look, kept by its second",
         0,
         false,
         {{Layout, "swap", 0, 1}, {Layout, "hold", 1, 2}, {Look, "1 hold", 2, 3}},
         {{true, false}, {true, true}, {false, true}}},
        {"one being written at the swap of the build's third look, its last, kept by the next build",
         0,
         false,
         {{Layout, "hold", 0, 3}, {Look, "1 hold", 0, 3}, {Look, "3 look", 0, 1}, {Look, "3 hold", 1, 3}},
         {{false, false}, {false, false}, {true, false}, {false, true}}},
        {"one whole just before the swap", 0, false, {{Layout, "swap", 0, 3}}, {{false, false}}},
        {"one whole just before the swap and another just after",
         0,
         false,
         {{Layout, "swap", 0, 3}, {Layout, "hold", 0, 3}},
         {{false, false}, {false, false}}},
        {"one whole just after the swap, as a show quit while the archive is packed",
         0,
         false,
         {{Layout, "hold", 0, 3}},
         {{false, false}}},
        {"one whole just before the swap and another just after, their first track as the layout wrote it",
         0,
         true,
         {{Layout, "swap", 0, 3}, {Layout, "record", 0, 3}},
         {{false, false}, {false, false}}},
        {"one an hour before the build and one just after its swap",
         3,
         false,
         {{Layout, "hold", 0, 3}},
         {{false, false}, {false, false}}},
        {"one an hour before the build, cut short", 1, false, {}, {{false, false}}},
        {"that, and the later files of another after the swap",
         1,
         false,
         {{Layout, "hold", 1, 3}},
         {{false, false}, {false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SyncTrack> session = session_tracks(7.25f);
        if (c.first_as_laid_out) session.front() = layout.tracks.front();
        fs::remove_all(run());
        ASSERT_EQ(lay_out(), 0) << said;
        if (c.earlier > 0) {
            save_files(session_tracks(3.0f), 0, c.earlier);
            for (const auto& entry : fs::directory_iterator(tracks()))
                fs::last_write_time(entry.path(), fs::last_write_time(entry.path()) - std::chrono::hours(1));
        }
        const auto saving = [&](Phase phase) {
            auto done = std::make_shared<std::set<std::string>>();
            auto looks = std::make_shared<int>(0);
            return [&c, this, phase, &session, done, looks](const std::string& step) {
                if (step == "look") ++*looks;
                const std::string at = phase == Look ? std::to_string(*looks) + " " + step : step;
                for (const Part& part : c.parts)
                    if (part.phase == phase && at == part.step && done->insert(at).second)
                        save_files(session, part.from, part.to);
            };
        };
        ASSERT_EQ(lay_out(saving(Layout)), 0) << said;
        ASSERT_EQ(keep_saves(saving(Look)), 0) << said;
        std::string build = said;
        ASSERT_EQ(lay_out(), 0) << said;
        build += said;

        // Every file of a save made during the build is in a kept folder,
        // and the track folder is as the layout wrote it.
        const std::vector<std::string> folders = kept();
        ASSERT_EQ(folders.size(), c.notes.size()) << build;
        for (const Part& part : c.parts)
            for (size_t t = part.from; t < part.to; ++t) {
                const std::string name = "_" + session[t].name + ".track";
                bool found = false;
                for (const std::string& folder : folders)
                    found = found || read(fs::path(run()) / folder / name) == test_support::track_file_bytes(session[t].keys);
                EXPECT_TRUE(found) << name << "\n" << build;
            }
        EXPECT_FALSE(run_dir::holds_more_than(tracks(), run_dir::written_files(layout.tracks)));

        // Each folder that may hold part of the save says where the other
        // part is, in the build's output and at the top of its text.
        size_t notes = 0;
        for (size_t i = 0; i < folders.size(); ++i) {
            SCOPED_TRACE(folders[i]);
            const std::string path = run() + "/" + folders[i];
            const size_t at = build.find("kept, as it was, in:\n  " + run_dir::quoted(path) + "\n");
            ASSERT_NE(at, std::string::npos) << build;
            const std::string told = build.substr(at, build.find("What they hold", at) - at);
            const std::string text = read(path + ".txt");
            const auto [first_part, rest] = c.notes[i];
            std::string top;
            if (rest) {
                EXPECT_NE(told.find("It may hold part of a save that was being written as a build swapped the "
                                    "folder in: the save's earlier files are in:\n  " +
                                    run_dir::quoted(run() + "/" + folders[i - 1]) + "\n"),
                          std::string::npos)
                    << told;
                top += "# This folder may hold part of a save that was being written as a build swapped the "
                       "folder\n# in: the save's earlier files are in '" +
                       folders[i - 1] + "', beside this one.\n";
                ++notes;
            }
            if (first_part) {
                EXPECT_NE(told.find("It may hold part of a save that was still being written as the build swapped "
                                    "the folder out: the save's later files went into the new track folder, where "),
                          std::string::npos)
                    << told;
                EXPECT_NE(told.find(":\n  " + run_dir::quoted(tracks().string()) + "\n"), std::string::npos) << told;
                ++notes;
            }
            EXPECT_EQ(text.rfind(top, 0), 0u) << text;
            const size_t note = text.find("as the build swapped the\n# folder out: the save's later files went into");
            EXPECT_EQ(note != std::string::npos, first_part) << text;
            // Once a later folder keeps the rest, this one's text names it,
            // as that one's names this.
            if (first_part && i + 1 < folders.size() && c.notes[i + 1].second) {
                EXPECT_NE(text.find("\n# folder out: the save's later files went into the new track folder, "
                                    "data/sync_tracker/, and\n# from there into '" +
                                    folders[i + 1] + "', beside this one.\n"),
                          std::string::npos)
                    << text;
            }
            if (!first_part && !rest) {
                EXPECT_EQ(text.rfind("# The keys that differ", 0), 0u) << text;
            }
        }
        size_t said_notes = 0;
        for (size_t at = build.find("It may hold"); at != std::string::npos; at = build.find("It may hold", at + 1))
            ++said_notes;
        EXPECT_EQ(said_notes, notes) << build;
    }
}

TEST_F(RunDirLayoutTest, TheFirstPartsTextNamesWhereTheRestIsKeptOnlyWhileItsNoteIsAsTheBuildWroteIt) {
    // What the user did to the text of the folder that holds a save's
    // earlier files before the build's look keeps its later ones.
    const struct {
        const char* what;
        std::function<void(const fs::path& text)> change;
        bool named;
    } cases[] = {
        {"nothing", [](const fs::path&) {}, true},
        {"lines of the user's added", [](const fs::path& t) { std::ofstream(t, std::ios::app) << "# mine\n"; },
         true},
        {"the note taken out", [](const fs::path& t) { write(t, "# the user's own text\n"); }, false},
        {"the text removed", [](const fs::path& t) { fs::remove(t); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(run());
        ASSERT_EQ(lay_out(), 0) << said;
        // A save being written at the layout's swap.
        const std::vector<SyncTrack> session = session_tracks(7.25f);
        ASSERT_EQ(lay_out([&](const std::string& step) {
                      if (step == "swap") save_files(session, 0, 1);
                      if (step == "hold") save_files(session, 1, session.size());
                  }),
                  0)
            << said;
        ASSERT_EQ(kept().size(), 1u) << said;
        const fs::path text = fs::path(run()) / (kept()[0] + ".txt");
        c.change(text);
        const bool there = fs::exists(text);
        const std::string before = there ? read(text) : "";

        ASSERT_EQ(keep_saves(), 0) << said;
        ASSERT_EQ(kept().size(), 2u) << said;
        std::string expected = before;
        if (c.named) {
            const std::string went = "where\n# the build's look at it once the archive is packed keeps it.\n";
            ASSERT_NE(before.find(went), std::string::npos) << before;
            expected.replace(before.find(went), went.size(),
                             "and\n# from there into '" + kept()[1] + "', beside this one.\n");
        }
        EXPECT_EQ(fs::exists(text), there);
        if (there) {
            EXPECT_EQ(read(text), expected);
        }
        for (const auto& entry : fs::directory_iterator(run()))
            EXPECT_NE(entry.path().filename().string().rfind(".sync_tracker.text.new-", 0), 0u) << entry.path();
    }
}

TEST_F(RunDirLayoutTest, AKeptLinkLeadsWhereItLedAndWhatIsInTheRecordsWayStopsTheLayout) {
    const auto data = [this] { return fs::path(run()) / "data"; };
    const struct {
        const char* what;
        std::function<void()> make;    // after a first layout, before the second
        int status;                    // of the second
        std::function<void()> expect;  // after it
    } cases[] = {
        {"the track folder, a relative link to a folder of the user's beside it",
         [&] {
             fs::remove_all(tracks());
             lay_tracks(data() / "mytracks", session_tracks(4.0f));
             fs::create_directory_symlink("mytracks", tracks());
         },
         0,
         [&] {
             ASSERT_EQ(tool_run::kept_in(run(), true).size(), 1u) << said;
             const fs::path aside = fs::path(run()) / tool_run::kept_in(run(), true)[0];
             EXPECT_TRUE(fs::is_symlink(aside));
             EXPECT_TRUE(fs::equivalent(aside, data() / "mytracks")) << fs::read_symlink(aside);
             EXPECT_EQ(said, run_dir::quoted(tracks().string()) + " was a link to " +
                                 run_dir::quoted((data() / "mytracks").string()) +
                                 ", not the track folder the build lays out there; kept, leading there still, as:\n  " +
                                 run_dir::quoted(aside.string()) + "\n");
         }},
        {"relative links inside the track folder, leading out of it and in it",
         [&] {
             write(data() / "mybpm.track", "the user's");
             fs::remove(tracks() / "_bpm.track");
             fs::create_symlink("../mybpm.track", tracks() / "_bpm.track");
             fs::create_symlink("_jqbxWidthCount.track", tracks() / "_alias.track");
             fs::create_directories(tracks() / "sub");
             fs::create_symlink("../../mybpm.track", tracks() / "sub" / "out.track");
             fs::create_symlink("../_cameraFoV.track", tracks() / "sub" / "in.track");
         },
         0,
         [&] {
             ASSERT_EQ(kept().size(), 1u) << said;
             const fs::path aside = fs::path(run()) / kept()[0];
             EXPECT_EQ(read(aside / "_bpm.track"), "the user's");
             EXPECT_EQ(read(aside / "sub/out.track"), "the user's");
             EXPECT_EQ(fs::read_symlink(aside / "_alias.track"), "_jqbxWidthCount.track");
             EXPECT_EQ(fs::read_symlink(aside / "sub/in.track"), "../_cameraFoV.track");
             EXPECT_EQ(std::distance(fs::directory_iterator(aside), fs::directory_iterator()), 5) << said;
             // Links are no save's.
             EXPECT_EQ(said.find("It may hold part"), std::string::npos) << said;
         }},
        {"a folder of the user's under the record's name",
         [&] {
             fs::remove(data() / run_dir::kRecordName);
             write(data() / run_dir::kRecordName / "notes.txt", "the user's");
             write(tracks() / "_bpm.track", test_support::track_file_bytes({{0, 99.0f, SyncKeyType::Step}}));
         },
         1,
         [&] {
             EXPECT_EQ(said, run_dir::quoted((data() / run_dir::kRecordName).string()) +
                                 " is in the way of the record of the track files the build writes there: move it "
                                 "elsewhere\n");
             EXPECT_EQ(read(data() / run_dir::kRecordName / "notes.txt"), "the user's");
             EXPECT_EQ(read(tracks() / "_bpm.track"), test_support::track_file_bytes({{0, 99.0f, SyncKeyType::Step}}));
             EXPECT_TRUE(kept().empty());
             for (const auto& entry : fs::directory_iterator(data()))
                 EXPECT_NE(entry.path().filename().string().rfind(".sync_tracker.new-", 0), 0u) << entry.path();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(run());
        ASSERT_EQ(lay_out(), 0) << said;
        c.make();
        EXPECT_EQ(lay_out(), c.status) << said;
        c.expect();
    }
}

}  // namespace

// A track name too long for the whole unfinished mark gives an unfinished
// file whose name holds only the beginning of its track file's: it is told
// for the track file beside it that begins so, its keys as that track's;
// with none beside it, for a name that begins so.
TEST(RunDirUnfinishedFiles, AFileOfALongTrackNameIsToldForTheTrackFileItsNameBegins) {
    test_support::TempDir dir;
    const SyncTrack track{std::string(NAME_MAX - 7, 'x'), {{0, 3.0f, SyncKeyType::Step}}};
    const std::string track_file = "_" + track.name + ".track";
    std::string unfinished, bytes;
    platform::stop_signals::set_pause_hook([&](const char* where) {
        if (std::string(where) != "track file write") return;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (!SyncDevice::track_file_of_unfinished(entry.path().filename().string()).empty()) {
                unfinished = entry.path().filename().string();
                bytes = read(entry.path());
            }
    });
    const int saved = SyncDevice::save_track_file(track, dir.file(track_file));
    platform::stop_signals::set_pause_hook(nullptr);
    ASSERT_EQ(saved, 0);
    ASSERT_LT(unfinished.size(), track_file.size() + std::strlen(SyncDevice::kUnfinishedMark)) << unfinished;
    // As a save cut at its rename leaves it.
    write(dir.file(unfinished), bytes);

    std::vector<run_dir::parts::Unfinished> found = run_dir::parts::unfinished_files(dir.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].track_file, track_file);
    ASSERT_TRUE(found[0].whole);
    EXPECT_EQ(found[0].whole->name, track.name);

    fs::remove(dir.file(track_file));
    found = run_dir::parts::unfinished_files(dir.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(run_dir::parts::what_is_known(found[0], "below"),
              std::to_string(bytes.size()) + " bytes for a track file whose name begins " +
                  SyncDevice::track_file_of_unfinished(unfinished) + "; none beside it begins so");
}
