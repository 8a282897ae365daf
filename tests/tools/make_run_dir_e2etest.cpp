// The run-directory script on a small source tree of its own: shared asset
// folders linked, one track file for each track the production registers
// (the scene manager's own and its scenes', as `synctimeline tracks` lists
// them), the timeline's keys where it has some, a clear failure for a
// timeline that keys a track the production does not register, the user's
// files in the folder kept when it is laid out again, and an editing
// session's saves: kept by the build when they ended before its last look,
// by the next when after it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scenes.h"
#include "scenes/production_scenes.h"
#include "support/e2e_display.h"
#include "support/test_support.h"
#include "platform/files.h"
#include "run_dir_layout.h"
#include "system/productions.h"
#include "tools/tool_run.h"
#include "util/data/data.h"
#include "util/music/sync.h"
#include "util/music/synctrack.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// A production of the table, with its scenes' tracks.
const char* const kProduction = "tidewell";

class MakeRunDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"data/common/fonts", "data/music", "data/productions/tidewell"})
            fs::create_directories(source.file(folder));
        write("data/common/fonts/face.ttf", "font");
        write("data/README.md", "about the data");
    }

    static std::vector<std::string> registered() {
        return production_track_names(*production_scene_list(production_id(kProduction)));
    }

    void write(const std::string& file, const std::string& text) { std::ofstream(source.file(file)) << text; }

    // Runs the script (with `packer` when given, and `stamp` when set, with
    // `synctimeline` for the tool and in the environment `env`); its status,
    // with its messages in `said`.
    int make(std::string* said = nullptr, const std::string& packer = "", const std::string& name = kProduction) {
        CommandResult r =
            run_command(env + " " + source_path("tools/make_run_dir.sh") + " '" + source.path() + "' " +
                            run_dir::quoted(run()) + " " + name + " " + run_dir::quoted(synctimeline) + " " +
                            run_dir::quoted(packer) + " " + (stamp.empty() ? "" : run_dir::quoted(stamp)) + " 2>&1",
                        60);
        if (said) *said = r.output;
        return r.status;
    }

    std::string run() const { return work.file(run_name); }

    SyncTrack track(const std::string& name) const {
        SyncTrack t;
        std::string bytes = read_file(run() + "/data/sync_tracker/_" + name + ".track"), error;
        EXPECT_TRUE(SyncTrackFile::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &t, &error))
            << name << ": " << error;
        return t;
    }

    std::string tracks() const { return run() + "/data/sync_tracker"; }

    // Every file of a folder by name, with its bytes.
    static std::map<std::string, std::string> files_in(const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = read_file(entry.path().string());
        return files;
    }

    // The names of the folders into which layouts moved a track folder.
    std::vector<std::string> kept() const { return tool_run::kept_in(run()); }

    // The build kept one track folder, holding `saved`, and said where in
    // its output `said`.
    void expect_one_folder_kept(const std::string& said, const std::map<std::string, std::string>& saved) const {
        ASSERT_EQ(kept().size(), 1u) << said;
        const std::string aside = run() + "/" + kept()[0];
        EXPECT_EQ(files_in(aside), saved);
        EXPECT_NE(said.find(run_dir::quoted(tracks()) + " held track files that the last layout did not write there "
                                                        "(an editing session's saves), kept, as it was, in:\n  " +
                            run_dir::quoted(aside) + "\n"),
                  std::string::npos)
            << said;
    }

    // What a build with the sync-tracker client does when the editor asks it
    // to save, and at shut-down: every track the program opened (each that
    // the production registers, with the keys of its file here) written
    // again, with the session's edits; into `folder` instead of the track
    // folder when it is given.
    void save_session(const std::function<void(SyncDevice&)>& edit, const std::string& folder = "") {
        std::unique_ptr<SyncDevice> session = SyncDevice::create((folder.empty() ? tracks() : folder) + "/", 1);
        for (const std::string& name : registered()) {
            session->tracks.push_back(std::make_unique<SyncTrack>(track(name)));
            session->tracks.back()->name = name;
        }
        edit(*session);
        ASSERT_EQ(session->save_all(), 0);
    }

    // Session edits: a key changed, and a track the layout wrote no file for.
    static void change_a_key(SyncDevice& session) {
        session.tracks.at(static_cast<size_t>(session.find_track("jqbxWidthCount")))->set_key({16, 7.0f});
    }
    static void add_a_track(SyncDevice& session) {
        session.tracks.push_back(std::make_unique<SyncTrack>(SyncTrack{"sessionOnly", {{0, 2.0f}}}));
    }

    TempDir source, work;
    std::string run_name = "run/tidewell";
    std::string synctimeline = binary_path("tools/synctimeline"), stamp, env;
};

TEST_F(MakeRunDirTest, LinksTheAssetsAndGivesEveryRegisteredTrackItsFile) {
    write("data/productions/tidewell/timeline.txt",
          "ActiveScene1st 0b 0 step\nActiveScene1st 4b 1 linear\njqbxWidthCount 2b 3 step\n");
    std::string said;
    ASSERT_EQ(make(&said), 0) << said;

    // Asset folders are links into the source; the productions' own folder
    // and loose files stay out.
    EXPECT_TRUE(fs::is_symlink(run() + "/data/common"));
    EXPECT_EQ(fs::read_symlink(run() + "/data/common"), fs::path(source.file("data/common")));
    EXPECT_EQ(read_file(run() + "/data/common/fonts/face.ttf"), "font");
    EXPECT_TRUE(fs::is_symlink(run() + "/data/music"));
    EXPECT_FALSE(fs::exists(run() + "/data/productions"));
    EXPECT_FALSE(fs::exists(run() + "/data/README.md"));

    // Exactly the registered tracks: the keyed ones with their keys, the
    // others without keys (4 zero bytes: they read their defaults).
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(run() + "/data/sync_tracker")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, registered().size());
    for (const std::string& name : registered())
        EXPECT_TRUE(fs::exists(run() + "/data/sync_tracker/_" + name + ".track")) << name;
    EXPECT_EQ(read_file(run() + "/data/sync_tracker/_bpm.track"), std::string(4, '\0'));
    EXPECT_EQ(read_file(run() + "/data/sync_tracker/_jqgsRot.track"), std::string(4, '\0'));
    SyncTrack scene = track("ActiveScene1st");
    ASSERT_EQ(scene.keys.size(), 2u);
    EXPECT_EQ(scene.keys[1].row, 32);
    EXPECT_EQ(scene.keys[1].value, 1.0f);
    SyncTrack width = track("jqbxWidthCount");
    ASSERT_EQ(width.keys.size(), 1u);
    EXPECT_EQ(width.keys[0].row, 16);
    EXPECT_EQ(width.keys[0].value, 3.0f);

    // A second run replaces the track folder whole: no file of a track the
    // production does not register stays, nor a key the timeline no longer has.
    std::ofstream(run() + "/data/sync_tracker/_stray.track") << "";
    fs::remove(source.file("data/productions/tidewell/timeline.txt"));
    ASSERT_EQ(make(&said), 0) << said;
    EXPECT_FALSE(fs::exists(run() + "/data/sync_tracker/_stray.track"));
    EXPECT_EQ(read_file(run() + "/data/sync_tracker/_ActiveScene1st.track"), std::string(4, '\0'));
    EXPECT_EQ(read_file(run() + "/data/sync_tracker/_jqbxWidthCount.track"), std::string(4, '\0'));
}

TEST_F(MakeRunDirTest, LayingOutAgainKeepsTheUsersFiles) {
    // The build lays a run directory out again after any change; the
    // recordings and soundtracks the program wrote there are the user's.
    const std::string packer = work.file("packer.sh");
    auto packing = [&](const std::string& archive) {
        std::ofstream(packer) << "#!/bin/sh\n[ \"$1\" = --check ] && exit 0\necho " << archive << " > data.tlx\n";
        fs::permissions(packer, fs::perms::owner_all);
    };
    write("data/productions/tidewell/timeline.txt", "jqbxWidthCount 2b 3 step\n");
    // An asset folder whose link a layout makes after the one of music.
    fs::create_directories(source.file("data/pictures"));
    packing("first");
    std::string said;
    ASSERT_EQ(make(&said, packer), 0) << said;

    // Each file of the user's, reached through the link of the user's that
    // holds it when there is one (a link under data/ to a folder elsewhere).
    const struct Users {
        const char* file;
        const char* text;
        const char* link;
    } users[] = {
        {"Krestel_-_Tidewell.mp3", "soundtrack", nullptr},
        {"Wembrel - tidewell.01.avi", "take one", nullptr},
        {"takes/Wembrel - tidewell.01.avi", "an older take", nullptr},
        {"data.tlx.backup", "a copy of the archive", nullptr},
        {".packing.notes", "a file of the user's", nullptr},
        {"data/mylink/notes.txt", "notes kept elsewhere", "data/mylink"},
    };
    fs::create_directories(run() + "/takes");
    for (const Users& u : users) {
        if (u.link) {
            const std::string elsewhere = work.file(std::string("elsewhere/") + u.link);
            fs::create_directories(elsewhere);
            fs::create_directory_symlink(elsewhere, run() + "/" + u.link);
        }
        std::ofstream(run() + "/" + u.file) << u.text;
    }
    // A packing run that a kill cut short leaves its unfinished archive, or
    // the folder it ran in.
    std::string unfinished;
    std::fclose(platform::create_unique_file(DataFile::unfinished_archive_prefix(run() + "/data.tlx"), &unfinished));
    ASSERT_FALSE(unfinished.empty());
    const std::string cut_short = run() + "/.packing.a1b2c3";
    fs::create_directories(cut_short + "/data");
    fs::create_directory_symlink(run() + "/data/common", cut_short + "/data/common");
    std::ofstream(cut_short + "/data.tlx.x1y2z3") << "half an archive";
    // And a build cut short as it wrote a kept folder's text anew.
    const std::string text_cut_short = run() + "/.sync_tracker.text.new-d4e5f6";
    std::ofstream(text_cut_short) << "half a text";

    // A link of the build's made where the source tree was before it moved.
    fs::remove(run() + "/data/common");
    fs::create_directory_symlink("/where/the/tree/was/data/common", run() + "/data/common");

    write("data/productions/tidewell/timeline.txt", "jqbxWidthCount 2b 5 step\n");
    fs::remove_all(source.file("data/music"));
    packing("second");
    ASSERT_EQ(make(&said, packer), 0) << said;

    for (const Users& u : users) {
        EXPECT_EQ(read_file(run() + "/" + u.file), u.text) << u.file;
        if (u.link) {
            EXPECT_TRUE(fs::is_symlink(run() + "/" + u.link)) << u.link;
        }
    }
    EXPECT_FALSE(fs::exists(unfinished)) << unfinished;
    EXPECT_FALSE(fs::exists(cut_short)) << cut_short;
    EXPECT_FALSE(fs::exists(text_cut_short)) << text_cut_short;
    EXPECT_EQ(read_file(run() + "/data/common/fonts/face.ttf"), "font");
    // What the build lays out is new: the track files, the links, the archive.
    SyncTrack width = track("jqbxWidthCount");
    ASSERT_EQ(width.keys.size(), 1u);
    EXPECT_EQ(width.keys[0].value, 5.0f);
    EXPECT_FALSE(fs::is_symlink(run() + "/data/music"));
    EXPECT_EQ(fs::read_symlink(run() + "/data/common"), source.file("data/common"));
    EXPECT_EQ(read_file(run() + "/data.tlx"), "second\n");

    // A folder of the user's where an asset link goes is not the build's to
    // replace: it stays, the build says what is in its way, and nothing else
    // changed either: the last layout's links, tracks and archive are there.
    fs::create_directories(source.file("data/music"));
    fs::create_directories(run() + "/data/music");
    std::ofstream(run() + "/data/music/mine.ogg") << "mine";
    write("data/productions/tidewell/timeline.txt", "jqbxWidthCount 2b 6 step\n");
    packing("third");
    EXPECT_NE(make(&said, packer), 0);
    EXPECT_NE(said.find("'" + run() + "/data/music' is in the way of the link"), std::string::npos) << said;
    EXPECT_EQ(read_file(run() + "/data/music/mine.ogg"), "mine");
    EXPECT_TRUE(fs::is_symlink(run() + "/data/common"));
    EXPECT_EQ(read_file(run() + "/data/common/fonts/face.ttf"), "font");
    EXPECT_TRUE(fs::is_symlink(run() + "/data/pictures"));
    EXPECT_EQ(track("jqbxWidthCount").keys.at(0).value, 5.0f);
    EXPECT_EQ(read_file(run() + "/data.tlx"), "second\n");
    for (const Users& u : users) EXPECT_EQ(read_file(run() + "/" + u.file), u.text) << u.file;
}

TEST_F(MakeRunDirTest, ATrackFolderIsKeptWhenItHoldsWhatTheLastLayoutDidNotWrite) {
    // Between two layouts, the second with `timeline`: `touch` to the track
    // folder, laid out by `older` a build that kept no record of what it
    // wrote (a folder of a build before the record was kept).
    const char* const same = "jqbxWidthCount 2b 3 step\n";
    const char* const changed = "jqbxWidthCount 2b 5 step\n";
    const auto untouched = [] {};
    const auto saved_again = [&] { save_session([](SyncDevice&) {}); };
    const auto key_changed = [&] { save_session(change_a_key); };
    const auto track_added = [&] { save_session(add_a_track); };
    const auto file_deleted = [&] { fs::remove(tracks() + "/_jqgsRot.track"); };
    struct Case {
        const char* what;
        const char* timeline;
        bool older;
        std::function<void()> touch;
        bool kept;
    } cases[] = {
        {"untouched", same, false, untouched, false},
        {"untouched, the timeline changed", changed, false, untouched, false},
        {"saved by a session without edits, the timeline changed", changed, false, saved_again, false},
        {"a key changed", same, false, key_changed, true},
        {"a key changed, the timeline changed", changed, false, key_changed, true},
        {"a track added", same, false, track_added, true},
        {"a track file deleted, which a session never does", changed, false, file_deleted, false},
        {"an older build's, untouched", same, true, untouched, false},
        {"an older build's, a key changed", same, true, key_changed, true},
        // Nothing tells its keys from an edit's: kept.
        {"an older build's, the timeline changed", changed, true, untouched, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(run());
        write("data/productions/tidewell/timeline.txt", same);
        std::string said;
        ASSERT_EQ(make(&said), 0) << said;
        if (c.older)
            for (const auto& entry : fs::directory_iterator(run() + "/data"))
                if (entry.path().filename().string()[0] == '.') fs::remove(entry.path());
        c.touch();
        const std::map<std::string, std::string> before = files_in(tracks());

        write("data/productions/tidewell/timeline.txt", c.timeline);
        ASSERT_EQ(make(&said), 0) << said;
        const std::vector<std::string> folders = kept();
        EXPECT_EQ(folders.size(), c.kept ? 1u : 0u) << said;
        if (folders.size() != (c.kept ? 1u : 0u)) continue;
        if (c.kept) {
            EXPECT_EQ(files_in(run() + "/" + folders[0]), before);
            EXPECT_NE(said.find(run() + "/" + folders[0]), std::string::npos) << said;
        } else {
            // Only when it last looked at the track folder.
            EXPECT_NE(tool_run::last_look(said, run_dir::quoted(tracks())), "") << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        }
        // The new layout holds the timeline's keys, and only the registered
        // tracks.
        EXPECT_EQ(track("jqbxWidthCount").keys.at(0).value, c.timeline == same ? 3.0f : 5.0f);
        EXPECT_EQ(files_in(tracks()).size(), registered().size());
        // Laid out once more, a folder the layout wrote is its own.
        ASSERT_EQ(make(&said), 0) << said;
        EXPECT_EQ(kept(), folders);
    }
}

TEST_F(MakeRunDirTest, KeptTracksGoWholeIntoAFolderNamedForWhenTheyWereSaved) {
    write("data/productions/tidewell/timeline.txt", "jqbxWidthCount 2b 3 step\n");
    std::string said;
    ASSERT_EQ(make(&said), 0) << said;
    save_session([](SyncDevice& session) {
        change_a_key(session);
        add_a_track(session);
    });
    // Saved at 09:50:00, the last file at 09:50:07 (local time, as the
    // folder's name reads it).
    CommandResult r = run_command("cd '" + tracks() + "' && touch -d '2026-12-12 09:50:00' * && " +
                                  "touch -d '2026-12-12 09:50:07' _jqbxWidthCount.track 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::map<std::string, std::string> saved = files_in(tracks());
    // The name is taken by a file and by a folder of the user's.
    const std::string name = run() + "/sync_tracker 2026-12-12 09-50-07";
    std::ofstream(name) << "a file of the user's";
    fs::create_directories(name + " (2)");
    std::ofstream(name + " (2)/notes.txt") << "a folder of the user's";

    write("data/productions/tidewell/timeline.txt", "jqbxWidthCount 2b 5 step\n");
    ASSERT_EQ(make(&said), 0) << said;
    const std::string aside = name + " (3)";
    ASSERT_TRUE(fs::is_directory(aside)) << said;
    EXPECT_EQ(files_in(aside), saved);
    EXPECT_EQ(read_file(name), "a file of the user's");
    EXPECT_EQ(files_in(name + " (2)"), (std::map<std::string, std::string>{{"notes.txt", "a folder of the user's"}}));
    // The build's output says where they went, and where the text of what
    // they hold is, beside them.
    EXPECT_NE(said.find("'" + tracks() + "' held track files"), std::string::npos) << said;
    EXPECT_NE(said.find("\n  '" + aside + "'\n"), std::string::npos) << said;
    EXPECT_NE(said.find("\n  '" + aside + ".txt'\n"), std::string::npos) << said;
    EXPECT_NE(read_file(aside + ".txt").find("\n  sessionOnly    0b        2                step\n"), std::string::npos)
        << read_file(aside + ".txt");
    EXPECT_EQ(track("jqbxWidthCount").keys.at(0).value, 5.0f);
    EXPECT_FALSE(fs::exists(tracks() + "/_sessionOnly.track"));
}

TEST_F(MakeRunDirTest, ASaveThatLandsWhileTheArchiveIsPackedIsKeptByThatBuildAndIsNotPacked) {
    write("data/productions/tidewell/timeline.txt", "jqbxWidthCount 2b 3 step\n");
    // The stand-in packer saves as a session would meanwhile (it copies a
    // save made beforehand into the track folder), in its packing run, or
    // in its check where there is none; the packing run then packs the
    // track file it reads.
    const struct {
        const char* what;
        int check_status, pack_status;
        int status;
    } cases[] = {
        {"packed", 0, 0, 0},
        {"a packing run that fails", 0, 1, 1},
        {"not playable yet", 3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(run());
        std::string said;
        ASSERT_EQ(make(&said), 0) << said;
        const std::string laid_out = read_file(tracks() + "/_jqbxWidthCount.track");
        const std::string save = work.file("save");
        fs::remove_all(save);
        save_session(change_a_key, save);
        const std::map<std::string, std::string> saved = files_in(save);
        const std::string saving = "cp " + run_dir::quoted(save) + "/* " + run_dir::quoted(tracks()) + "/\n";
        const std::string packer = work.file("packer.sh");
        tool_run::write_script(packer, "if [ \"$1\" = --check ]; then\n  [ " + std::to_string(c.check_status) +
                                           " = 0 ] || " + saving + "  exit " + std::to_string(c.check_status) +
                                           "\nfi\n" + saving + "cp data/sync_tracker/_jqbxWidthCount.track data.tlx\n" +
                                           "exit " + std::to_string(c.pack_status) + "\n");
        EXPECT_EQ(make(&said, packer), c.status) << said;
        expect_one_folder_kept(said, saved);
        if (HasFatalFailure()) return;
        const std::string aside = run() + "/" + kept().at(0);
        EXPECT_EQ(track("jqbxWidthCount").keys.at(0).value, 3.0f);
        // The archive packs the track files as the layout wrote them, and
        // the folder it was packed in is gone.
        if (c.status == 0 && c.check_status == 0) {
            EXPECT_EQ(read_file(run() + "/data.tlx"), laid_out);
        } else {
            EXPECT_FALSE(fs::exists(run() + "/data.tlx"));
        }
        for (const auto& entry : fs::directory_iterator(run()))
            EXPECT_NE(entry.path().filename().string().rfind(".packing.", 0), 0u) << entry.path();

        // The next session's save replaces the files in the track folder;
        // the next build keeps it too, and the first is still whole.
        save_session(add_a_track);
        ASSERT_EQ(make(&said), 0) << said;
        EXPECT_EQ(kept().size(), 2u) << said;
        EXPECT_EQ(files_in(aside), saved);
    }
}

TEST_F(MakeRunDirTest, ASaveAfterTheBuildsLastLookIsLeftForTheNextBuildAndTheBuildSaysWhenItLooked) {
    write("data/productions/tidewell/timeline.txt", "jqbxWidthCount 2b 3 step\n");
    std::string said;
    ASSERT_EQ(make(&said), 0) << said;
    const std::string save = work.file("save");
    save_session(change_a_key, save);
    const std::map<std::string, std::string> saved = files_in(save);

    // The tool itself, but for its last look: that notes what the run
    // directory holds as it starts, and once it has returned, the clock, and
    // a session's save (a copy of one made beforehand): between the last
    // look and the end of the build.
    const std::string real = synctimeline, at_the_look = work.file("at the look"), saved_at = work.file("saved at");
    synctimeline = work.file("synctimeline.sh");
    tool_run::write_script(synctimeline,
                           "if [ \"$1\" = keep-saves ]; then\n"
                           "  ls -A \"$2\" >" + run_dir::quoted(at_the_look) + "\n"
                           "  status=0\n"
                           "  " + run_dir::quoted(real) + " \"$@\" || status=$?\n"
                           "  date '+%F %T.%3N' >" + run_dir::quoted(saved_at) + "\n"
                           "  cp " + run_dir::quoted(save) + "/* " + run_dir::quoted(tracks()) + "/\n"
                           "  exit $status\n"
                           "fi\n"
                           "exec " + run_dir::quoted(real) + " \"$@\"\n");
    const std::string packer = work.file("packer.sh");
    tool_run::write_script(packer, "[ \"$1\" = --check ] && exit 0\necho archive > data.tlx\n");
    stamp = work.file("run.stamp");
    env = "TZ=UTC";  // the tool's clock and date's alike
    ASSERT_EQ(make(&said, packer), 0) << said;

    // Everything that takes time came before the last look: the packing
    // folder was gone, the archive in place.
    const std::string there = read_file(at_the_look);
    EXPECT_EQ(there.find(".packing."), std::string::npos) << there;
    EXPECT_NE(there.find("data.tlx\n"), std::string::npos) << there;
    EXPECT_TRUE(fs::exists(stamp));
    // The build's last line says when the last look was, before the save.
    const std::string moment = tool_run::last_look(said, run_dir::quoted(tracks()));
    ASSERT_NE(moment, "") << said;
    EXPECT_LE(moment, read_file(saved_at).substr(0, moment.size())) << said;
    // The save is in the track folder, as it was, and this build kept nothing.
    EXPECT_TRUE(kept().empty()) << said;
    EXPECT_EQ(files_in(tracks()), saved);

    // The next build keeps it.
    synctimeline = real;
    ASSERT_EQ(make(&said, packer), 0) << said;
    expect_one_folder_kept(said, saved);
    EXPECT_EQ(track("jqbxWidthCount").keys.at(0).value, 3.0f);
}

TEST_F(MakeRunDirTest, WhatItPrintsWritesNoFileWhenRunAndAKeptFileOrLinkIsCalledWhatItIs) {
    // A run directory whose path a shell would act on: "$", ">", a quote.
    run_name = "run $HOME >x 'q'/tidewell";
    write("data/productions/tidewell/timeline.txt", "jqbxWidthCount 2b 3 step\n");
    const std::string elsewhere = work.file("tracks elsewhere");
    struct Case {
        const char* what;
        std::function<void()> in_place;  // what is at data/sync_tracker before the second layout
        const char* said;
        bool text;                       // the text of what it holds is written beside it
    } cases[] = {
        {"a session's saves", [&] { save_session(change_a_key); }, " held track files that the last layout", true},
        {"a file",
         [&] {
             fs::remove_all(tracks());
             std::ofstream(tracks()) << "a file of the user's";
         },
         " was a file, not the track folder the build lays out there; kept as:\n", false},
        {"a link",
         [&] {
             fs::remove_all(tracks());
             fs::create_directories(elsewhere);
             fs::create_directory_symlink(elsewhere, tracks());
         },
         " was a link to '", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(run());
        std::string said;
        ASSERT_EQ(make(&said), 0) << said;
        c.in_place();
        ASSERT_EQ(make(&said), 0) << said;
        const std::vector<std::string> kept_entries = tool_run::kept_in(run(), true);
        ASSERT_FALSE(kept_entries.empty()) << said;
        EXPECT_EQ(kept_entries.size(), c.text ? 2u : 1u) << said;
        const std::string aside = run() + "/" + kept_entries[0];
        EXPECT_NE(said.find(run_dir::quoted(tracks()) + c.said), std::string::npos) << said;
        EXPECT_NE(said.find("\n  " + run_dir::quoted(aside) + "\n"), std::string::npos) << said;
        if (c.text && kept_entries.size() == 2) {
            EXPECT_EQ(kept_entries[1], kept_entries[0] + ".txt");
            EXPECT_NE(said.find("\n  " + run_dir::quoted(aside + ".txt") + "\n"), std::string::npos) << said;
            // Exactly the key the session changed, then the whole timeline.
            const std::string text = read_file(aside + ".txt");
            const std::string differing = "# track          position  value            interpolation\n"
                                          "  jqbxWidthCount 2b        7                step\n"
                                          "\n# Every track of these files";
            EXPECT_NE(text.find("):\n" + differing), std::string::npos) << text;
        }
        EXPECT_EQ(said.find(" > "), std::string::npos) << said;

        // Each line it printed, and all of them together, run by a shell in
        // a folder with a timeline.txt: nothing is written there or over
        // what it kept.
        TempDir elsewhere_run;
        std::ofstream(elsewhere_run.file("timeline.txt")) << "the production's timeline";
        const std::map<std::string, std::string> kept_before = files_in(c.text ? aside : run());
        std::istringstream lines(said);
        std::vector<std::string> scripts{said};
        for (std::string line; std::getline(lines, line);) scripts.push_back(line);
        for (const std::string& script : scripts) {
            std::ofstream(work.file("printed.sh")) << script << "\n";
            run_command("cd '" + elsewhere_run.path() + "' && bash '" + work.file("printed.sh") + "' </dev/null", 30);
        }
        EXPECT_EQ(files_in(elsewhere_run.path()),
                  (std::map<std::string, std::string>{{"timeline.txt", "the production's timeline"}}));
        EXPECT_EQ(files_in(c.text ? aside : run()), kept_before);
    }
}

TEST_F(MakeRunDirTest, AnAssetLinkIsReplacedOnlyWhenItIsAnEarlierBuilds) {
    // What is at data/music before the layout: a link of an earlier build's
    // points into this source tree's data/, or to a target that is gone (a
    // checkout that moved); any other stops the layout, and stays.
    const std::string other = work.file("other checkout/data/music");
    fs::create_directories(other);
    const struct {
        const char* what;
        std::string target;
        bool replaced;
    } cases[] = {
        {"into this tree's data/", source.file("data/common"), true},
        {"where this tree was before it moved", "/where/the/tree/was/data/music", true},
        {"to anything else that is gone", "/gone/elsewhere", true},
        {"to another checkout's data/music, which is there", other, false},
        {"to a folder of the user's", work.file("other checkout"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string said;
        fs::remove_all(run());
        ASSERT_EQ(make(&said), 0) << said;
        fs::remove(run() + "/data/music");
        fs::create_directory_symlink(c.target, run() + "/data/music");
        EXPECT_EQ(make(&said), c.replaced ? 0 : 1) << said;
        EXPECT_EQ(fs::read_symlink(run() + "/data/music"), c.replaced ? source.file("data/music") : c.target);
        if (!c.replaced) {
            EXPECT_NE(said.find("'" + run() + "/data/music' is in the way of the link to '" +
                                source.file("data/music") + "' the build makes there"),
                      std::string::npos)
                << said;
        }
    }
}

TEST_F(MakeRunDirTest, PacksOnlyAPlayableProduction) {
    // A stand-in packer: `--check tidewell` answers with the given status, a
    // packing run writes data.tlx in the folder it runs in and ends with the
    // given status. The rows run in one folder, each after the one before:
    // an archive of an earlier run never stays where none was packed. The
    // build's stamp is written only by a run that succeeded.
    stamp = work.file("run.stamp");
    struct Case {
        const char* what;
        int check_status;
        int pack_status;
        int status;
        bool packed;
    } cases[] = {
        {"playable", 0, 0, 0, true},
        {"a packing run that fails", 0, 1, 1, false},
        {"playable again", 0, 0, 0, true},
        {"not playable yet", 3, 0, 0, false},
        {"playable once more", 0, 0, 0, true},
        {"a packer that fails its check", 1, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string packer = work.file("packer.sh");
        std::ofstream(packer) << "#!/bin/sh\n"
                              << "if [ \"$1\" = --check ]; then [ \"$2\" = tidewell ] && exit " << c.check_status
                              << "; exit 9; fi\n"
                              << "[ \"$1\" = tidewell ] || exit 9\n"
                              << (c.pack_status == 0 ? "echo archive > data.tlx\n" : "")
                              << "exit " << c.pack_status << "\n";
        fs::permissions(packer, fs::perms::owner_all);
        std::string said;
        fs::remove(stamp);
        EXPECT_EQ(make(&said, packer), c.status) << said;
        EXPECT_EQ(fs::exists(run() + "/data.tlx"), c.packed);
        EXPECT_EQ(fs::exists(stamp), c.status == 0);
    }
}

TEST_F(MakeRunDirTest, PacksOnAVirtualDisplayOfItsOwnWithoutSound) {
    // The stand-in packer writes the display and the audio driver it got;
    // the script runs as from a user's session on the display ":77".
    const std::string packer = work.file("packer.sh");
    std::ofstream(packer) << "#!/bin/sh\n"
                          << "[ \"$1\" = --check ] && exit 0\n"
                          << "echo \"$DISPLAY|$SDL_AUDIODRIVER|$WAYLAND_DISPLAY\" > data.tlx\n";
    fs::permissions(packer, fs::perms::owner_all);
    CommandResult r = run_command("DISPLAY=:77 WAYLAND_DISPLAY=wayland-0 " + source_path("tools/make_run_dir.sh") +
                                      " '" + source.path() + "' '" + run() + "' tidewell '" +
                                      binary_path("tools/synctimeline") + "' '" + packer + "' 2>&1",
                                  60);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string got = read_file(run() + "/data.tlx");
    EXPECT_EQ(got.rfind(":", 0), 0u) << got;  // a display was there
    EXPECT_EQ(got.find(":77|"), std::string::npos) << got;
    EXPECT_NE(got.find("|dummy|\n"), std::string::npos) << got;
}

TEST_F(MakeRunDirTest, RefusesWhatTheProductionWouldNeverRead) {
    struct Case {
        const char* what;
        const char* name;
        const char* timeline;
        const char* message;
    } cases[] = {
        {"a keyed track nothing registers", "tidewell", "fadeOut 0b 1 step\n",
         "timeline.txt: track fadeOut is registered neither by the scenes of tidewell nor by the scene manager"},
        {"a keyed track of another production's scene", "tidewell", "NukImgSiz 0b 1 step\n",
         "track NukImgSiz is registered neither"},
        {"a timeline that does not parse", "tidewell", "jqgsRot 0b one step\n", "timeline.txt"},
        {"a production the table lacks", "nonesuch", nullptr, "no production named nonesuch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.timeline) write("data/productions/tidewell/timeline.txt", c.timeline);
        std::string said;
        EXPECT_NE(make(&said, "", c.name), 0);
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
    }
}

}  // namespace
