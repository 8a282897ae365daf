// Recordings of the show whose disk fails them, run by
// tests/drivers/program_driver.cpp, the real program with a way to fail its
// locks or the writes of a part's index, and to hold a run where a row
// needs it: two recordings of one show in one folder on a file system that
// cannot lock (flock fails with ENOLCK, as on some network and FUSE mounts),
// and recordings whose part's index cannot be written.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/e2e_display.h"
#include "support/show_run.h"
#include "support/test_support.h"
#include "util/avi/avi_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

const char* const kTitle = "Internal debugging";  // production 0, which runs until it is ended

// The names in a folder.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The recording that comes second finds the first one's part and is
// refused with a message, status 1, before it makes or moves anything; the
// first goes on, and keeps every frame it records, or, ended before its
// first frame, leaves nothing. Each row holds the first where the second
// comes: at a pause point while it loads, or recording the show. (The
// second moved the first's part aside as an earlier take and recorded into
// its own; the first, ended before its first frame, then removed the
// second's part by name, and the second ended with status 0 and nothing on
// disk.)
TEST(RecordingWithoutALockE2ETest, OfTwoRecordingsInOneFolderEachKeepsItsFramesOrIsRefused) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const struct {
        const char* what;
        bool first_loads;            // held while loading as the second comes; otherwise recording
        bool first_ends_in_loading;  // by SIGTERM, before its first frame; otherwise in the show
    } rows[] = {
        {"the second comes while the first loads, which then records", true, false},
        {"the second comes while the first loads, which then ends before its first frame", true, true},
        {"the second comes while the first records", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir work, out;
        fs::copy_file(binary_path("run/debug/data.tlx"), work.file("data.tlx"));
        const auto run_options = [&](const std::string& output, bool held) {
            ProgramRun::Options options =
                ProgramRun::Options::in_folder(binary_path("program_driver"), work.path(), &display);
            options.output_file = output;
            options.arguments = {"0", "--answer", "avi", "320x180", "--flock-fails"};
            if (held) options.arguments.insert(options.arguments.end(), {"--pause-at", "scene manager built"});
            return options;
        };
        const std::string part = work.file(std::string(kTitle) + ".01.avi");

        ProgramRun first(run_options(out.file("first.txt"), row.first_loads));
        if (row.first_loads) {
            ASSERT_TRUE(first.wait_for_line("Paused at scene manager built", 120)) << first.output();
        } else {
            // The debug show runs until it is ended: it records on.
            ASSERT_TRUE(wait_for_progress_or_end(first, 2, 120) && first.running()) << first.output();
        }
        ASSERT_TRUE(fs::exists(part)) << first.output();
        const std::set<std::string> before = names_in(work.path());

        ProgramRun second(run_options(out.file("second.txt"), false));
        EXPECT_FALSE(answer_error_box(display, second, 120, screenshot_path(out.path(), "refused.png")).empty())
            << second.output();
        EXPECT_EQ(second.wait(60), 1) << second.output();
        EXPECT_EQ(fatal_lines_with(second.output(),
                                   std::string("Failed to open video file ") + kTitle + ".avi (" + kTitle +
                                       ".01.avi: another recording's part, left where it is: the file system cannot "
                                       "lock ." + kTitle + ".avi.lock (No locks available), so that recording may still "
                                       "be writing it; move or remove it to record)"),
                  1)
            << second.output();
        EXPECT_EQ(names_in(work.path()), before) << "the second made or moved nothing";

        unsigned refused_at = 0;
        if (!row.first_ends_in_loading) {
            if (row.first_loads) {
                ASSERT_TRUE(first.signal_program(SIGUSR1));
            }
            // Two progress lines more: frames recorded after the second was refused.
            const std::string so_far = first.output();
            refused_at = last_progress_frames(so_far);
            ASSERT_TRUE(wait_for_progress_or_end(first, progress_lines(so_far) + 2, 120) && first.running())
                << first.output();
        }
        ASSERT_TRUE(first.signal_program(SIGTERM));
        const int status = first.wait(60);
        if (row.first_ends_in_loading && status == 128 + SIGTERM) {
            EXPECT_FALSE(fs::exists(part)) << "a part without a frame is not kept";
        } else {
            // In the show SIGTERM ends the run as Escape does. (A first held
            // while loading gets there only if its hold ran out, which fails
            // the test on the driver's line.)
            EXPECT_EQ(status, 0) << first.output();
            EXPECT_NE(first.output().find("Finished AVI writing\n"), std::string::npos) << first.output();
            const unsigned played = expect_parts_play_whole(work.path(), kTitle, true);
            const unsigned reported = last_progress_frames(first.output());
            std::printf("[          ] %s: %u frames play, the first reported %u (%u as the second was refused)\n",
                        row.what, played, reported, refused_at);
            EXPECT_GE(played, reported) << first.output();
            if (!row.first_ends_in_loading) {
                EXPECT_GT(reported, refused_at);
            }
        }
        for (const std::string& name : names_in(work.path()))
            EXPECT_FALSE(fs::is_directory(work.file(name))) << "an earlier take's folder: " << name;
        EXPECT_FALSE(fs::exists(work.file(std::string(".") + kTitle + ".avi.lock")));
    }
}

// A recording whose part's index cannot be written, by an error that
// leaving chunks out does not cure (EIO of a mount gone bad; ENOSPC of a
// full file system whose cut frees nothing), ended in the show by SIGTERM
// or by Escape: the part is left without its index and plays every frame
// written to it, at least those of the last progress line; the run ends
// with status 1, its console saying that the part plays without its index,
// with how many frames, and why. With Escape the failure's box waits for
// its answer. (Such a close cut every chunk of the part: 4096 bytes were
// left that nothing could play, where hundreds of frames had been written.)
TEST(RecordingWhoseIndexCannotBeWrittenE2ETest, ThePartPlaysEveryFrameWithoutItsIndexAndTheRunFails) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const struct {
        const char* what;
        const char* error;   // the driver's --index-write-fails
        const char* reason;  // the system's words for it
        bool by_escape;      // otherwise SIGTERM
    } rows[] = {
        {"EIO, ended by SIGTERM", "EIO", "Input/output error", false},
        {"EIO, ended by Escape", "EIO", "Input/output error", true},
        {"ENOSPC that a cut does not cure, ended by SIGTERM", "ENOSPC", "No space left on device", false},
        {"ENOSPC that a cut does not cure, ended by Escape", "ENOSPC", "No space left on device", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir work, out;
        ProgramRun run(held_debug_recording(display, work.path(), out.file("run.txt"),
                                            {"--index-write-fails", row.error}));
        // Held at its first progress line: the show records.
        ASSERT_TRUE(run.wait_for_line("Paused at recording progress", 120)) << run.output();
        const unsigned held_at = last_progress_frames(run.output());
        ASSERT_GT(held_at, 0u) << run.output();

        const std::string part = std::string(kTitle) + ".01.avi";
        const std::string said = "Failed to write the index of " + part + ": " + row.reason +
                                 "; it plays without its index, with ";
        if (row.by_escape) {
            ASSERT_TRUE(run.signal_program(SIGUSR1));
            const std::string show =
                wait_for_window(display, kTitle, [](const Geometry& g) { return g.width == 320; }, 60);
            ASSERT_FALSE(show.empty()) << run.output();
            // The show ends, the part is closed and the run fails: its box
            // waits for an answer.
            Window box;
            ASSERT_TRUE(press_until(display, run, show, "Escape", [&](double seconds) {
                box = wait_for_error_box(display, run, seconds, screenshot_path(out.path(), "failed.png"));
                return !box.id.empty();
            })) << run.output();
            press_until(display, run, box.id, "Return", [&run](double seconds) { return run.wait(seconds) != -1; });
        } else {
            ASSERT_TRUE(run.signal_program(SIGTERM));
        }
        EXPECT_EQ(run.wait(60), 1) << run.output();

        const std::string output = run.output();
        const size_t line = output.find(said);
        EXPECT_NE(line, std::string::npos) << output;
        unsigned frames_said = 0;
        if (line != std::string::npos) {
            frames_said = static_cast<unsigned>(std::strtoul(output.c_str() + line + said.size(), nullptr, 10));
            EXPECT_EQ(output.compare(line + said.size() + std::to_string(frames_said).size(), 8, " frames\n"), 0)
                << output;
        }
        EXPECT_EQ(fatal_lines_with(output, "Failed to finish video file " + part + ": " + row.reason), 1) << output;

        // The part as its last chunk left it: every frame, no index.
        const unsigned played = expect_parts_play_whole(work.path(), kTitle, false);
        const unsigned reported = last_progress_frames(output);
        std::printf("[          ] %s: %u frames play, the last progress line said %u (%u when held)\n", row.what,
                    played, reported, held_at);
        EXPECT_GE(played, reported) << output;
        EXPECT_EQ(played, frames_said) << output;
        try {
            EXPECT_EQ(avi_test::read_avi(work.file(part), avi_test::Ending::CutOff).riff.count("idx1"), 0u);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_FALSE(fs::exists(work.file(std::string(".") + kTitle + ".avi.lock")));
    }
}

}  // namespace
