// The run directory's steps in a real build, by Make (as the test command's
// build/ is made) and by Ninja (as the play command's build-play/ is): a
// small tree whose CMakeLists.txt takes the build's own rules
// (tools/run_dir.cmake), with the built synctimeline behind a stand-in that
// notes each call and a stand-in packer of a production not playable yet.
// Every build of the run directory looks at its track folder, after the
// layout when that runs: a save made after a build is kept by the next one
// even when nothing else changed, and a build that finds nothing there says
// nothing of it.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "run_dir_layout.h"
#include "support/e2e_display.h"
#include "support/test_support.h"
#include "tools/tool_run.h"
#include "util/music/sync.h"
#include "util/music/synctrack.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

std::map<std::string, std::string> files_in(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = read_file(entry.path().string());
    return files;
}

TEST(RunDirBuild, EveryBuildLooksAtTheTrackFolderAfterTheLayoutAndKeepsASaveMadeSinceTheLastBuild) {
    const struct {
        const char* what;
        const char* generator;
        const char* target;  // cmake --build's
    } cases[] = {
        {"Make, the whole build (the test command's)", "Unix Makefiles", ""},
        {"Ninja, the run directory's target (the play command's)", "Ninja", "--target run_dir_tidewell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tree;
        const std::string calls = tree.file("calls.txt"), build = tree.file("build"),
                          run = build + "/run/tidewell", tracks = run + "/data/sync_tracker";
        for (const char* folder : {"data/common/fonts", "data/productions/tidewell"})
            fs::create_directories(tree.file(folder));
        std::ofstream(tree.file("data/common/fonts/face.ttf")) << "font";
        std::ofstream(tree.file("data/productions/tidewell/timeline.txt")) << "jqbxWidthCount 2b 3 step\n";
        tool_run::write_script(tree.file("synctimeline.sh"),
                               "what=$1\n"
                               "[ \"${2:-}\" = --quiet ] && what+=' --quiet'\n"
                               "echo \"begin $what\" >>" + shell_quoted(calls) + "\n"
                               "status=0\n" +
                                   shell_quoted(binary_path("tools/synctimeline")) + " \"$@\" || status=$?\n"
                               "echo \"end $what\" >>" + shell_quoted(calls) + "\n"
                               "exit $status\n");
        tool_run::write_script(tree.file("pack_data.sh"), "[ \"$1\" = --check ] && exit 3\nexit 1\n");
        std::ofstream(tree.file("CMakeLists.txt"))
            << "cmake_minimum_required(VERSION 3.25)\n"
               "project(run_dirs NONE)\n"
               "add_executable(synctimeline IMPORTED)\n"
               "set_target_properties(synctimeline PROPERTIES IMPORTED_LOCATION ${CMAKE_SOURCE_DIR}/synctimeline.sh)\n"
               "add_executable(pack_data IMPORTED)\n"
               "set_target_properties(pack_data PROPERTIES IMPORTED_LOCATION ${CMAKE_SOURCE_DIR}/pack_data.sh)\n"
               "include(\""
            << source_path("tools/run_dir.cmake") << "\")\nzembla_run_dir(tidewell)\n";
        const CommandResult configured = run_command("cmake -S " + shell_quoted(tree.path()) + " -B " +
                                                         shell_quoted(build) + " -G '" + c.generator + "' 2>&1",
                                                     120);
        ASSERT_EQ(configured.status, 0) << configured.output;

        // A build: its status and output, and the tool's calls it made.
        struct Built {
            int status;
            std::string said, calls;
        };
        auto make = [&] {
            fs::remove(calls);
            const CommandResult r =
                run_command("cmake --build " + shell_quoted(build) + " -j3 " + c.target + " 2>&1", 120);
            return Built{r.status, r.output, read_file(calls)};
        };
        const std::string last_line_head = run_dir::quoted(tracks) + " last looked at ",
                          last_line_tail = ": a save that ends after that is kept by the next build\n";
        const std::string look = "begin keep-saves --quiet\nend keep-saves --quiet\n";

        // The first build lays the folder out and the script looks, then the
        // build's own look follows: never beside the script.
        Built built = make();
        ASSERT_EQ(built.status, 0) << built.said;
        EXPECT_EQ(built.calls, "begin layout\nend layout\nbegin keep-saves\nend keep-saves\n" + look) << built.said;
        EXPECT_NE(built.said.find(last_line_head), std::string::npos) << built.said;
        const std::map<std::string, std::string> laid_out = files_in(tracks);

        // Nothing changed, nothing saved: only the look, which says nothing.
        built = make();
        ASSERT_EQ(built.status, 0) << built.said;
        EXPECT_EQ(built.calls, look) << built.said;
        EXPECT_EQ(built.said.find("sync_tracker"), std::string::npos) << built.said;

        // A session saves after that build has ended: a key changed, and a
        // track the layout wrote no file for.
        ASSERT_EQ(SyncDevice::save_track_file(SyncTrack{"jqbxWidthCount", {{16, 7.0f, SyncKeyType::Linear}}},
                                              tracks + "/_jqbxWidthCount.track"),
                  0);
        ASSERT_EQ(SyncDevice::save_track_file(SyncTrack{"sessionOnly", {{0, 2.0f}}}, tracks + "/_sessionOnly.track"),
                  0);
        const std::map<std::string, std::string> saved = files_in(tracks);

        // The next build keeps it, as it was, though nothing else changed,
        // and says where and when it last looked; the layout does not run.
        built = make();
        ASSERT_EQ(built.status, 0) << built.said;
        EXPECT_EQ(built.calls, look) << built.said;
        const std::vector<std::string> kept = tool_run::kept_in(run);
        ASSERT_EQ(kept.size(), 1u) << built.said;
        EXPECT_EQ(files_in(run + "/" + kept[0]), saved);
        EXPECT_NE(built.said.find(run_dir::quoted(tracks) +
                                  " held track files that the last layout did not write there (an editing session's "
                                  "saves), kept, as it was, in:\n  " +
                                  run_dir::quoted(run + "/" + kept[0]) + "\n"),
                  std::string::npos)
            << built.said;
        const size_t line = built.said.find(last_line_head);
        ASSERT_NE(line, std::string::npos) << built.said;
        const size_t moment = std::string("2026-12-12 10:14:22.917").size();
        EXPECT_EQ(built.said.find(last_line_tail, line), line + last_line_head.size() + moment) << built.said;
        EXPECT_EQ(files_in(tracks), laid_out);

        // And the build after that has nothing more to keep or say.
        built = make();
        ASSERT_EQ(built.status, 0) << built.said;
        EXPECT_EQ(built.said.find("sync_tracker"), std::string::npos) << built.said;
        EXPECT_EQ(tool_run::kept_in(run).size(), 1u);
    }
}

}  // namespace
