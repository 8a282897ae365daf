/*
 * Unit tests of the loading screen against the data fixture's fake screen, which counts clears,
 * presents, Escape polls and queue drains, records each draw's style, size, progress and alpha,
 * and keeps a clock that each test moves by hand. A run starts with setup (a tick before it does
 * nothing), goes on through tick with a fraction and a force flag, and ends with fade_out. The
 * loading screen's state is static, so a test that loops resets LoadingScreen, and DataFile where
 * needed, then hands it a fresh fake's services. Escape and stop signals arrive as the fixture's
 * ProcessExit and EndedBySignal exceptions, except in the one death test, where a child process
 * really ends.
 */
#include "util/data/loadingscreen.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "data_fixture.h"
#include "platform/stop_signals.h"
#include "system/zemblasystem.h"

namespace {

using data_test::DataLayerTest;
using data_test::ProcessExit;

// With a total of zero the division is never made. Otherwise the result is done over total, so 150
// of 200 gives 0.75.
TEST(ProgressFraction, ATotalOfZeroCountsAsNoProgress) {
    EXPECT_EQ(LoadingScreen::progress_fraction(0, 0), 0.0f);
    EXPECT_EQ(LoadingScreen::progress_fraction(3, 0), 0.0f);
    EXPECT_EQ(LoadingScreen::progress_fraction(150, 200), 0.75f);
    EXPECT_EQ(LoadingScreen::progress_fraction(200, 200), 1.0f);
    EXPECT_EQ(LoadingScreen::progress_fraction(0, 999), 0.0f);
}

class LoadingScreenTest : public DataLayerTest {
protected:
    // Each test here draws the Circles style unless it sets another. The destructor puts back the
    // style and fade time, which are global.
    LoadingScreenTest() { ZemblaSystem::loading_screen = LoadingScreenStyle::Circles; }
    ~LoadingScreenTest() override {
        ZemblaSystem::loading_screen = saved_style_;
        ZemblaSystem::fade_time_ms = saved_fade_;
    }
    // Writes an archive of one file in write mode: the archive writer's
    // staging file, a temporary file, stays until the run ends. Its name.
    std::string write_a_staging_file() {
        DataFile::set_mode(DataFileMode::Write);
        data_test::write_file("data/a", "a");
        int32_t length = 0;
        // The load registers data/a as a file the run used, so write_archive has something to
        // pack.
        std::free(DataFile::load("data/a", "rb", &length, false, false));
        // write_archive's stdout is captured, which keeps it out of the test log.
        testing::internal::CaptureStdout();
        DataFile::write_archive("data.tlx");
        testing::internal::GetCapturedStdout();
        // An empty string means no staging file was made; callers assert on that.
        return DataFile::temp_files().empty() ? "" : DataFile::temp_files().front();
    }

    // Member initialisers run before the constructor body, so these hold the values from before
    // the Circles assignment.
    int saved_style_ = ZemblaSystem::loading_screen;
    int saved_fade_ = ZemblaSystem::fade_time_ms;
};

TEST_F(LoadingScreenTest, SetupBlanksBothBuffersAndDrawsTheFirstFrame) {
    LoadingScreen::tick(1.0f, true);  // before set-up there is no window
    EXPECT_EQ(screen_.polls, 0);
    EXPECT_TRUE(screen_.draws.empty());

    // Here 1200 / (16/9) gives a 1080-high viewport, centred at (1200 - 1080) / 2 = 60. Both
    // buffers are blanked, hence two clears.
    LoadingScreen::setup(1920, 1200, 16.0f / 9.0f);
    EXPECT_EQ(screen_.clears, 2);
    EXPECT_EQ(screen_.presents, 3);
    ASSERT_EQ(screen_.draws.size(), 1u);
    EXPECT_EQ(screen_.draws[0].style, LoadingScreenStyle::Circles);
    EXPECT_EQ(screen_.draws[0].width, 1920);
    EXPECT_EQ(screen_.draws[0].height, 1080);
    ASSERT_EQ(screen_.viewports.size(), 1u);
    EXPECT_EQ(screen_.viewports[0].y, 60);
    EXPECT_EQ(LoadingScreen::next_redraw(), 1040u);
}

TEST_F(LoadingScreenTest, RedrawsAtMostEvery40Milliseconds) {
    set_up_screen();
    size_t draws = screen_.draws.size();
    screen_.now += 10;
    // The tick is not forced and comes inside 40 ms of the last redraw, so it only polls and
    // drains the event queue.
    LoadingScreen::tick(1.0f, false);  // 10 ms later: only polls Escape
    EXPECT_EQ(screen_.polls, 1);
    EXPECT_EQ(screen_.draws.size(), draws);
    EXPECT_EQ(screen_.drains, 1);
    screen_.now += 29;
    LoadingScreen::tick(1.0f, false);  // 39 ms
    EXPECT_EQ(screen_.draws.size(), draws);
    // A forced tick draws even 39 ms after the last redraw.
    LoadingScreen::tick(0.5f, true);   // forced
    EXPECT_EQ(screen_.draws.size(), draws + 1);
    EXPECT_EQ(screen_.drains, 2);
    screen_.now += 40;
    LoadingScreen::tick(1.0f, false);
    EXPECT_EQ(screen_.draws.size(), draws + 2);
    EXPECT_EQ(screen_.presents, 2 + static_cast<int>(draws) + 2);
}

TEST_F(LoadingScreenTest, DiskModesCountRedrawsModulo999) {
    DataFile::set_mode(DataFileMode::Plain);
    set_up_screen();  // first redraw: 1
    screen_.now += 40;
    // The fake clock moves 40 ms at each step, so every tick of the loop is due a redraw.
    screen_.step = 40;
    for (int i = 0; i < 999; ++i) LoadingScreen::tick(1.0f, false);
    EXPECT_EQ(screen_.draws.back().done, 1000 % 999);
    EXPECT_EQ(screen_.draws.back().total, 999);
    // The count in Plain mode climbs to 998 and then wraps to 0. After set-up's 1 and 999 more
    // redraws it stands at 1000 % 999 = 1.
    EXPECT_EQ(screen_.draws[997].done, 998);
    EXPECT_EQ(screen_.draws[998].done, 0);
}

TEST_F(LoadingScreenTest, ReadModeCountsUsedEntries) {
    DataFile::set_mode(DataFileMode::Read);
    // In Read mode the count comes from the archive's entries: used ones over all of them, here
    // 150 of 200.
    set_up_screen();  // the archive is not read yet: 0 of 0
    EXPECT_EQ(screen_.draws.back().done, 0);
    EXPECT_EQ(screen_.draws.back().total, 0);
    for (int i = 0; i < 200; ++i) {
        auto entry = std::make_unique<DataFileEntry>();
        entry->name = "data/" + std::to_string(i);
        entry->used = i < 150;
        DataFile::entries().push_back(std::move(entry));
    }
    LoadingScreen::tick(1.0f, true);
    EXPECT_EQ(screen_.draws.back().done, 150);
    EXPECT_EQ(screen_.draws.back().total, 200);
}

TEST_F(LoadingScreenTest, AWindowOfHeightZeroCountsAsOne) {
    // A height of 0 is clamped to 1, and the 16:9 width worked out from that height also comes out
    // as 1.
    LoadingScreen::setup(640, 0, 16.0f / 9.0f);
    EXPECT_EQ(LoadingScreen::height(), 1);
    EXPECT_EQ(screen_.draws.back().height, 1);
    EXPECT_EQ(screen_.draws.back().width, 1);
}

TEST_F(LoadingScreenTest, EscapeDeletesTheTemporaryFilesAndExits) {
    set_up_screen();
    const std::string staging = write_a_staging_file();
    ASSERT_TRUE(std::filesystem::exists(staging));
    int32_t length = 0;

    // Escape held while a file loads, within 40 ms of the last redraw: the
    // process ends during that load.
    screen_.escape = true;
    // The load of data/b ticks the loading screen. Inside 40 ms it only polls, so Escape ends the
    // run with no new draw.
    size_t draws = screen_.draws.size();
    data_test::write_file("data/b", "b");
    try {
        std::free(DataFile::load("data/b", "rb", &length, false, false));
        ADD_FAILURE() << "no exit";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(staging));
    EXPECT_EQ(screen_.draws.size(), draws);

    // Once loading has finished Escape is no longer polled.
    DataFile::set_loading_finished(true);
    screen_.polls = 0;
    LoadingScreen::tick(1.0f, true);
    EXPECT_EQ(screen_.polls, 0);
}

// A stop signal noted while loading ends the run at the next step, between
// redraws too (the ending's own steps remove the temporary files,
// platform/stop_signals.h).
TEST_F(LoadingScreenTest, AStopSignalEndsTheRunAtTheNextStepByIt) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        // A fresh fake per signal keeps one case's counters and pending signal out of the next.
        LoadingScreen::reset();
        screen_ = data_test::FakeScreen{};
        LoadingScreen::set_services(screen_.services());
        set_up_screen();

        screen_.stop_signal = signal_number;
        const size_t draws = screen_.draws.size();
        try {
            // No time has passed since set-up, so there is no redraw, yet the noted signal still
            // ends the run.
            LoadingScreen::tick(1.0f, false);
            ADD_FAILURE() << "the run went on";
        } catch (const data_test::EndedBySignal& e) {
            EXPECT_EQ(e.signal_number, signal_number);
        }
        EXPECT_EQ(screen_.draws.size(), draws);
    }
}

// The ending by a stop signal removes the data layer's temporary files, as
// Escape does: here the archive writer's staging file, whose name the run
// leaves in a note (named for the test's process, the run's parent) before
// the signal comes.
std::string staging_note(pid_t test_process) {
    return testing::TempDir() + "/zembla-staging-note-" + std::to_string(test_process);
}

TEST_F(LoadingScreenTest, AStopSignalRemovesTheTemporaryFilesAsTheRunEnds) {
    // In the threadsafe style the child re-runs the test binary, so its parent is this process.
    // That is why the child names its note with getppid.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string note = staging_note(getpid());
    // After take, raise only notes SIGTERM and checkpoint ends the child by it. The exit codes 3
    // and 4 tell the two other outcomes apart: no staging file, or a checkpoint that returned.
    EXPECT_EXIT(
        {
            platform::stop_signals::take();
            const std::string staging = write_a_staging_file();
            std::ofstream(staging_note(getppid())) << staging << "\n" << dir_.path() << "\n";
            if (staging.empty() || !std::filesystem::exists(staging)) _exit(3);
            raise(SIGTERM);
            platform::stop_signals::checkpoint("loading screen");
            _exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    // The signal ends the run before the fixture's folder in it goes: this
    // process removes it.
    std::string staging, child_dir;
    std::ifstream said(note);
    std::getline(said, staging);
    std::getline(said, child_dir);
    std::remove(note.c_str());
    // The child's fixture directory is not removed by the child, since SIGTERM skips its teardown.
    // Its path is compared with this process's own before anything is deleted.
    if (!child_dir.empty() && child_dir != dir_.path()) std::filesystem::remove_all(child_dir);
    ASSERT_FALSE(staging.empty());
    EXPECT_FALSE(std::filesystem::exists(staging)) << staging;
}

TEST_F(LoadingScreenTest, AnUnknownStyleEndsTheRunAtTheFirstRedraw) {
    set_up_screen();
    ZemblaSystem::loading_screen = 3;
    screen_.now += 10;
    LoadingScreen::tick(1.0f, false);  // no redraw: nothing checked
    // On a forced redraw the style is checked and rejected.
    EXPECT_FATAL(LoadingScreen::tick(1.0f, true), "Unknown loading screen");
}

TEST_F(LoadingScreenTest, FadeOut) {
    struct Case {
        int fade_ms;
        std::vector<float> alphas;
    } cases[] = {
        {500, {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f}},
        {0, {0.0f, 0.0f}},
        {250, {1.0f, 0.6f, 0.2f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade_ms);
        // fade_out marks loading finished, so DataFile is reset too. Otherwise the next case would
        // start with loading already over.
        DataFile::reset();
        LoadingScreen::reset();
        screen_ = data_test::FakeScreen{};
        LoadingScreen::set_services(screen_.services());
        set_up_screen();
        screen_.draws.clear();
        // Each draw moves the clock 100 ms, so the alpha falls as 1 minus elapsed over the fade
        // time. With 250 ms that gives 1, 0.6 and 0.2; at 300 ms it is clamped to 0, and then one
        // last frame at 0 follows.
        screen_.advance_on_draw = 100;
        ZemblaSystem::fade_time_ms = c.fade_ms;
        LoadingScreen::fade_out();
        ASSERT_EQ(screen_.draws.size(), c.alphas.size());
        for (size_t i = 0; i < c.alphas.size(); ++i) EXPECT_NEAR(screen_.draws[i].alpha, c.alphas[i], 1e-6) << i;
        EXPECT_TRUE(DataFile::loading_finished());
        screen_.polls = 0;
        LoadingScreen::tick(1.0f, true);
        EXPECT_EQ(screen_.polls, 0);
    }
}

}  // namespace
