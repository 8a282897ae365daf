// The leak check of every production: the program of a build with
// AddressSanitizer, named by $ZEMBLA_LEAK_CHECK_BUILD (the test command sets
// it to its sanitizer tree), run from this build's archive of the production
// with leak detection on. It records the first seconds of the show at a
// small size (a recording takes every frame, however slowly the sanitized
// program draws), then Escape ends it. Whatever the run allocated is freed
// or still reachable at its end: the checker reports no leak at all. Leaks
// of the system's own libraries are suppressed by tools/lsan.supp, and the
// program keeps the GL driver loaded until the checker has looked
// (platform/leak_check.h).
//
// Every scene of a production is loaded before its show starts, and the
// first scenes draw, so a scene that leaks what it builds fails the check.
// One test a production: ctest runs them side by side, each on a display of
// its own.
//
// The same first seconds are played once more with a damaged tempo track (a
// NaN), under the undefined-behaviour checker: track values turned NaN by it
// reach every scene of every production. Its first second is played again
// with every post-processing pass switched on and every pass parameter NaN,
// then +inf, then -inf.
#include <chrono>
#include <limits>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "effects/postproc/passes.h"
#include "support/e2e_display.h"
#include "support/show_run.h"
#include "support/test_support.h"
#include "system/productions.h"
#include "system/zemblasystem.h"
#include "util/music/synctrack.h"

namespace {

using namespace test_support;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 180;
// Three seconds of the show: the frames the recording must hold before
// Escape, each a 24-bit picture of the window.
constexpr int kFrames = 90;
constexpr uintmax_t kFrameBytes = kWidth * kHeight * 3;

// Each a track file's name and bytes.
using TrackFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

std::string track_file(const std::string& track) { return "data/sync_tracker/_" + track + ".track"; }

// The damaged pass tracks: every pass is switched on at 0 and every
// parameter of every pass holds NaN from row 0, +inf from `kPhaseRows` and
// -inf from twice that; the switches hold +inf with the +inf parameters.
// The tracks are those of the pass registry. The tempo track holds 120
// beats a minute (16 rows a second), so the phases fall on the same frames
// in every production.
constexpr float kDamagedTempo = 120.0f;
constexpr int kRowsPerSecond = static_cast<int>(kDamagedTempo) / 60 * 8;
constexpr int kPhaseRows = 4;
// The recorded frames (30 a second) that play the three phases, and a few
// more.
constexpr int kDamagedPassFrames = 3 * kPhaseRows * 30 / kRowsPerSecond + 5;

TrackFiles damaged_pass_tracks() {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const auto keys = [](float nan_phase, float inf_phase, float minus_inf_phase) {
        return SyncTrackFile::encode({{0, nan_phase, SyncKeyType::Step},
                                      {kPhaseRows, inf_phase, SyncKeyType::Step},
                                      {2 * kPhaseRows, minus_inf_phase, SyncKeyType::Step}});
    };
    TrackFiles files = {{track_file("bpm"), SyncTrackFile::encode({{0, kDamagedTempo, SyncKeyType::Step}})}};
    for (const PassInfo& pass : postproc_registry()) {
        files.push_back({track_file(std::string("pp") + pass.name), keys(0.0f, kInf, 0.0f)});
        for (const PassParam& param : pass.params)
            files.push_back({track_file(std::string("pp") + pass.name + param.word), keys(kNan, kInf, -kInf)});
    }
    return files;
}

// The environment of a run under the undefined-behaviour checker, leaks
// left unchecked.
const std::vector<std::pair<std::string, std::string>> kUndefinedBehaviourCheck = {
    {"ASAN_OPTIONS", "detect_leaks=0"}, {"UBSAN_OPTIONS", "print_stacktrace=1"}};

std::vector<std::string> production_names() {
    std::vector<std::string> names;
    for (const ProductionRow& row : production_table()) names.push_back(row.name);
    return names;
}

class LeakCheckE2ETest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        build = sanitizer_build();
        if (build.empty()) GTEST_SKIP() << "ZEMBLA_LEAK_CHECK_BUILD names no sanitizer build";
        ASSERT_TRUE(fs::exists(archive())) << "the build packs the archive";
    }

    // This build's archive of the production.
    std::string archive() const { return binary_path("run/" + GetParam() + "/data.tlx"); }

    // Runs the sanitizer build's program of the production from the archive
    // in `work` (its data.tlx) with `sanitizer_options` (ASAN_OPTIONS and the
    // like): records the first `frames` of the show, then Escape ends it.
    void play_first_seconds(const TempDir& work, const std::vector<std::pair<std::string, std::string>>& sanitizer_options,
                            CommandResult& ended, int frames = kFrames) {
        const ProductionRow& row = *find_production(GetParam());
        const std::string program = build + "/zembla-" + row.name;
        ASSERT_TRUE(fs::exists(program)) << program;
        // A row without a title plays under the compiled-in one.
        const std::string title = row.title ? row.title : ZemblaSystem::title;

        VirtualDisplay display(kWidth, kHeight);
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        auto options = ProgramRun::Options::in_folder(program, work.path(), &display);
        options.timeout_seconds = 600;
        options.environment = sanitizer_options;
        ProgramRun run(options);

        // "Get avi" records in a window of the display's size, made before
        // the show loads.
        ASSERT_TRUE(answer_sanitized_dialog(display, run, title, "alt+a", screenshot_path(work.path(), "dialog.png")));
        const std::string show = wait_for_window(
            display, title, [](const Geometry& g) { return !is_dialog(g); }, 120);
        ASSERT_FALSE(show.empty()) << run.output();

        // Loading and the first seconds of the show, however long they take.
        // A fast machine may record a short show whole, and end it, before
        // Escape comes: the checkers look at that end all the same.
        const std::string part = work.file(title + ".01.avi");
        const auto recorded = [&] {
            std::error_code error;
            return fs::file_size(part, error) >= frames * kFrameBytes && !error;
        };
        const auto deadline = Clock::now() + std::chrono::seconds(400);
        while (Clock::now() < deadline && run.running() && !recorded())
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(recorded()) << run.output();
        ended.status = escape_until_ended(display, run, show, 180);
        ended.output = run.output();
    }

    std::string build;
};

TEST_P(LeakCheckE2ETest, AFewSecondsOfTheShowLeaveNoLeak) {
    TempDir work;
    fs::create_symlink(archive(), work.file("data.tlx"));
    CommandResult ended{-1, ""};
    ASSERT_NO_FATAL_FAILURE(play_first_seconds(work, leak_check_environment(), ended));
    EXPECT_TRUE(ended_clean(ended.status, ended.output));
}

// A damaged or hand-made tempo track of NaN makes every row NaN, and with it
// every track value a ramp gives: the show plays on (what it shows is
// another matter) without undefined behaviour, which the sanitizers end the
// run at (a NaN text position reached an integer conversion two seconds
// into tidewell).
TEST_P(LeakCheckE2ETest, ANanTempoTrackPlaysOnWithoutUndefinedBehaviour) {
    TempDir work;
    const SyncKey nan_key{0, std::numeric_limits<float>::quiet_NaN(), SyncKeyType::Step};
    write_archive_replacing(archive(), track_file("bpm"), SyncTrackFile::encode({nan_key}), work.path());
    CommandResult ended{-1, ""};
    ASSERT_NO_FATAL_FAILURE(play_first_seconds(work, kUndefinedBehaviourCheck, ended));
    EXPECT_TRUE(ended_clean(ended.status, ended.output));
}

// Damaged or hand-made pass tracks: every pass on, with every parameter NaN,
// then infinite either way, over whatever the production's scenes draw. The
// passes work out from their parameters what they read and how many taps
// they take (a NaN turn of the subdivision made its read area reach an
// integer conversion, which ended tidewell's sanitized run 2.8 s in).
TEST_P(LeakCheckE2ETest, DamagedPassTracksPlayOnWithoutUndefinedBehaviour) {
    TempDir work;
    write_archive_replacing(archive(), damaged_pass_tracks(), work.path());
    CommandResult ended{-1, ""};
    ASSERT_NO_FATAL_FAILURE(play_first_seconds(work, kUndefinedBehaviourCheck, ended, kDamagedPassFrames));
    EXPECT_TRUE(ended_clean(ended.status, ended.output));
}

INSTANTIATE_TEST_SUITE_P(Productions, LeakCheckE2ETest, ::testing::ValuesIn(production_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
