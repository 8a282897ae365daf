// The loading screen of the running program, watched on a virtual display:
// the program's real start-up on a production, loading a test data set
// (tests/drivers/loading_driver.cpp), in an 800 x 600 window whose 16:9
// viewport is 800 x 450, 75 pixels from the top. The run is held after a
// given number of files, its loading screen live, where a test photographs
// it or acts in it: a loaded machine may take longer for a screenshot than a
// quick one takes to load everything.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e_display.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::Geometry;
using test_support::ProgramRun;
using test_support::Screenshot;
using test_support::VirtualDisplay;
using Clock = std::chrono::steady_clock;

constexpr int kPelltide = 2;  // progress bar under the logo, 500 ms fade
constexpr int kQuendle = 3;   // the ASCII screen, no fade
constexpr int kTidewell = 4;  // circles, 1000 ms fade
constexpr int kArchiveRead = 1;
constexpr int kArchiveWrite = 2;
constexpr int kFiles = 80;
// A pause after each file, as a scene's set-up takes a while: the loading
// screen redraws now and then as the files load.
constexpr int kPauseMs = 10;

const char* title_of(int production) {
    return production == kPelltide ? "Pelltide" : production == kQuendle ? "Quendle" : "Wembrel - tidewell";
}

// A point of the show window's 16:9 viewport in unit-square coordinates.
struct Viewport {
    Geometry window;
    int x(float u) const { return window.x + static_cast<int>(u * 800.0f); }
    int y(float v) const { return window.y + 75 + static_cast<int>((1.0f - v) * 450.0f); }
};

bool is_white(const unsigned char* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }
bool is_black(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

// A logo of 160 x 90: red on the left half, blue on the right.
void write_logo(const std::string& path) {
    const int width = 160, height = 90;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (int i = 0; i < width * height; ++i) {
        bool left = i % width < width / 2;
        rgba[i * 4 + 0] = left ? 255 : 0;
        rgba[i * 4 + 2] = left ? 0 : 255;
        rgba[i * 4 + 3] = 255;
    }
    ASSERT_TRUE(test_support::write_png(path, width, height, 4, rgba.data(), false));
}

class LoadingScreenE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.ok()) << "Xvfb did not start";
        fs::create_directories(work_.file("data/common/images"));
        fs::create_directories(work_.file("data/scene"));
        write_logo(work_.file("data/common/images/orvenhal_logo_16_9.png"));
        std::mt19937 random(7);
        std::ofstream list(list_file());
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "data/scene/part" + std::to_string(i) + ".bin";
            std::ofstream file(work_.file(name), std::ios::binary);
            for (int k = 0; k < 4096; ++k) file.put(static_cast<char>(random()));
            list << name << "\n";
        }
    }

    std::string list_file() const { return out_.file("files.txt"); }

    // The run is held after each number of files in `holds` (see held()).
    // With `record`, a recording starts while loading, as for Get avi.
    std::unique_ptr<ProgramRun> start(int production, int mode, const std::vector<int>& holds = {},
                                      bool record = false) {
        ProgramRun::Options options;
        options.program = test_support::binary_path("loading_driver");
        options.arguments = {std::to_string(production), std::to_string(mode), list_file(), std::to_string(kPauseMs)};
        for (int files : holds)
            options.arguments.insert(options.arguments.end(), {"--hold-after", std::to_string(files)});
        if (record) options.arguments.push_back("record");
        if (fade_ms_ >= 0) options.arguments.insert(options.arguments.end(), {"--fade-ms", std::to_string(fade_ms_)});
        options.working_dir = work_.path();
        options.output_file = out_.file("output" + std::to_string(runs_++) + ".txt");
        options.display = &display_;
        options.environment = {{"TMPDIR", temp_.path()}};
        return std::make_unique<ProgramRun>(options);
    }

    // The show window of the production, focused for keys.
    std::string show_window(int production) {
        auto window = [](const Geometry& g) { return g.width == 800 && g.height == 600; };
        std::string id = test_support::wait_for_window(display_, title_of(production), window, 60);
        if (!id.empty()) display_.x("xdotool windowfocus --sync " + id);
        return id;
    }

    // Waits for the run to be held after `files` files; it stays there,
    // its loading screen redrawn (Escape and stop signals end it as while
    // loading), until go_on().
    bool held(ProgramRun& program, int files) {
        return program.wait_for_line("Held after file " + std::to_string(files), 60);
    }
    void go_on(ProgramRun& program) { ASSERT_TRUE(program.signal_program(SIGUSR1)) << program.output(); }

    // Screenshots until one satisfies `wanted` (the window may show an
    // earlier frame for a moment); the last one.
    Screenshot shot_until(const std::string& name, const std::function<bool(const Screenshot&)>& wanted) {
        return test_support::wait_for_screen(display_, wanted, 60,
                                             test_support::screenshot_path(out_.path(), name + ".png"));
    }

    void press_escape(const std::string& window) {
        display_.x("xdotool windowfocus --sync " + window + " key Escape");
    }

    std::vector<std::string> temp_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp_.path())) names.push_back(entry.path().string());
        return names;
    }

    bool archive_written() const { return fs::exists(work_.file("data.tlx")); }

    // Waits for the driver's line that the loading screen, fade-out
    // included, is over and the show runs.
    bool wait_for_the_show(ProgramRun& program) { return program.wait_for_text("The show runs\n", 60); }

    // A write-mode run at full speed that packs the data set into data.tlx,
    // then the data set moved away: the archive is all a later run has.
    void pack_archive(int production) {
        auto program = start(production, kArchiveWrite);
        std::string window = show_window(production);
        ASSERT_FALSE(window.empty()) << program->output();
        ASSERT_TRUE(wait_for_the_show(*program)) << program->output();
        ASSERT_TRUE(archive_written());
        press_escape(window);
        ASSERT_EQ(program->wait(60), 0) << program->output();
        fs::rename(work_.file("data"), work_.file("data-moved"));
    }

    VirtualDisplay display_;
    test_support::TempDir work_;  // the program's working folder
    test_support::TempDir temp_;  // its TMPDIR
    test_support::TempDir out_;   // lists, output, screenshots
    int runs_ = 0;
    int fade_ms_ = -1;  // the fade-out of the runs started next; -1: the production's own
};

// How far the progress bar's fill reaches, 0 to 1, read along the middle of
// the bar; -1 when the frame is not on screen.
float fill_of(const Screenshot& s, const Viewport& v) {
    const int row = v.y(0.075f);
    if (!is_white(s.at(v.x(0.1f) - 2, row)) || !is_white(s.at(v.x(0.9f) + 2, row))) return -1.0f;
    int x = v.x(0.1f) + 1;
    while (x < v.x(0.9f) && is_white(s.at(x, row))) ++x;
    return static_cast<float>(x - v.x(0.1f)) / 640.0f;
}

bool shows_logo(const Screenshot& s, const Viewport& v) {
    const unsigned char* left = s.at(v.x(0.25f), v.y(0.5f));
    const unsigned char* right = s.at(v.x(0.75f), v.y(0.5f));
    return left[0] == 255 && left[2] == 0 && right[0] == 0 && right[2] == 255;
}

TEST_F(LoadingScreenE2E, ProgressBarUnderTheLogoGrowsWhileLoadingAndEscapeEndsTheRun) {
    // Write mode: the bar counts redraws. It is photographed at two holds.
    const std::vector<int> holds = {20, 60};
    auto program = start(kPelltide, kArchiveWrite, holds);
    std::string window = show_window(kPelltide);
    ASSERT_FALSE(window.empty()) << program->output();
    Viewport v{test_support::geometry_of(display_, window)};

    std::vector<float> fills;
    for (int files : holds) {
        ASSERT_TRUE(held(*program, files)) << program->output();
        // (A frame drawn before the logo was loaded is passed over.)
        const Screenshot s = shot_until("pelltide-writing-" + std::to_string(files),
                                        [&](const Screenshot& s) { return shows_logo(s, v); });
        ASSERT_TRUE(shows_logo(s, v)) << program->output();
        // Black bars above and below the 16:9 viewport, the logo in it.
        EXPECT_TRUE(is_black(s.at(v.x(0.5f), v.window.y + 30)));
        EXPECT_TRUE(is_black(s.at(v.x(0.5f), v.window.y + 570)));
        EXPECT_TRUE(is_white(s.at(v.x(0.5f), v.y(0.1f) + 1)));  // the frame's top border
        fills.push_back(fill_of(s, v));
        go_on(*program);
    }
    EXPECT_GE(fills.front(), 0.0f);
    EXPECT_LT(fills.front(), 0.5f);  // a few dozen redraws of the thousand it counts
    EXPECT_GT(fills.back(), fills.front());

    // The show after the fade-out; Escape there ends it as usual.
    ASSERT_TRUE(wait_for_the_show(*program)) << program->output();
    press_escape(window);
    EXPECT_EQ(program->wait(60), 0) << program->output();
    EXPECT_TRUE(temp_files().empty());

    // Read mode from the archive alone: the bar shows the share of the
    // archive loaded. Escape while it is past the middle ends the run at
    // once with status 1.
    fs::rename(work_.file("data"), work_.file("data-moved"));
    program = start(kPelltide, kArchiveRead, {60});
    window = show_window(kPelltide);
    ASSERT_FALSE(window.empty()) << program->output();
    ASSERT_TRUE(held(*program, 60)) << program->output();
    const Screenshot s = shot_until("pelltide-reading",
                                    [&](const Screenshot& s) { return shows_logo(s, v) && fill_of(s, v) >= 0.5f; });
    ASSERT_TRUE(shows_logo(s, v)) << program->output();
    const float fill = fill_of(s, v);
    EXPECT_GE(fill, 0.5f);
    EXPECT_LT(fill, 1.0f);
    press_escape(window);
    EXPECT_EQ(program->wait(60), 1) << program->output();
    EXPECT_EQ(program->output().find("ERROR"), std::string::npos) << program->output();
}

// Where the glow's ring begins, right of its centre at (0.1, 0.1): black
// inside the ring.
int ring_radius(const Screenshot& s, const Viewport& v) {
    const int y = v.y(0.1f);
    for (int x = v.x(0.1f); x < v.x(0.5f); ++x)
        if (!is_black(s.at(x, y))) return x - v.x(0.1f);
    return -1;
}

TEST_F(LoadingScreenE2E, CirclesGlowWidensWhileLoadingAndFadesOut) {
    ASSERT_NO_FATAL_FAILURE(pack_archive(kTidewell));
    const std::vector<int> holds = {10, 40, kFiles};
    auto program = start(kTidewell, kArchiveRead, holds);
    std::string window = show_window(kTidewell);
    ASSERT_FALSE(window.empty()) << program->output();
    Viewport v{test_support::geometry_of(display_, window)};

    // The ring grows with the share loaded, to 0.035 of the width, 28
    // pixels, once all is.
    std::vector<int> radii;
    for (int files : holds) {
        ASSERT_TRUE(held(*program, files)) << program->output();
        const int least = files == kFiles ? 26 : 1;
        const Screenshot s = shot_until("tidewell-" + std::to_string(files),
                                        [&](const Screenshot& s) { return ring_radius(s, v) >= least; });
        radii.push_back(ring_radius(s, v));
        EXPECT_GE(radii.back(), least) << "after " << files << " files";
        go_on(*program);
    }
    for (size_t i = 1; i < radii.size(); ++i) EXPECT_GT(radii[i], radii[i - 1]);
    EXPECT_LE(radii.back(), 29);

    // Then it fades to black and the show begins (black here too).
    const Screenshot s = shot_until("tidewell-end", [&](const Screenshot& s) { return s.colours_in(v.window) == 1; });
    EXPECT_EQ(s.colours_in(v.window), 1);
    EXPECT_TRUE(is_black(s.at(v.x(0.1f) + 30, v.y(0.1f))));
    press_escape(window);
    EXPECT_EQ(program->wait(60), 0) << program->output();
}

// The ASCII screen at 4:3 in the middle of the 800 x 450 viewport: 600 x 450
// from x = 100, cells of 7.5 x 9 pixels. The bar's rows 44-46 are window
// rows 75 + 396 to 75 + 423.
struct AsciiBar {
    Geometry window;
    // How many pixel columns of the bar's middle row are lit, or -1 when
    // anything outside the bar is lit.
    int lit_columns(const Screenshot& s) const {
        for (int y = window.y; y < window.y + 600; y += 7)
            for (int x = window.x; x < window.x + 800; x += 7) {
                const bool in_bar = x >= window.x + 100 && x < window.x + 130 && y >= window.y + 471 &&
                                    y < window.y + 498;
                if (!in_bar && !is_black(s.at(x, y))) return -1;
            }
        int lit = 0;
        for (int x = window.x + 100; x < window.x + 140; ++x) lit += !is_black(s.at(x, window.y + 489));
        return lit;
    }
};

TEST_F(LoadingScreenE2E, AsciiScreenShowsItsBarGrowWhileReadingAndEscapeEndsTheRun) {
    ASSERT_NO_FATAL_FAILURE(pack_archive(kQuendle));
    // A cell of the bar for each third of the archive loaded, and one to
    // start with: one cell (7 or 8 pixels) early on, three (22 or 23) in the
    // last third.
    const struct {
        int files;
        int least, most;  // lit columns
    } holds[] = {{5, 1, 15}, {70, 22, 40}};
    auto program = start(kQuendle, kArchiveRead, {holds[0].files, holds[1].files});
    std::string window = show_window(kQuendle);
    ASSERT_FALSE(window.empty()) << program->output();
    AsciiBar bar{test_support::geometry_of(display_, window)};

    for (const auto& hold : holds) {
        SCOPED_TRACE(hold.files);
        ASSERT_TRUE(held(*program, hold.files)) << program->output();
        // A window mapped before its first frame was presented shows what
        // lay under it (on a loaded machine for a while), and the bar of the
        // last redraw comes before the hold's own: the screen is judged from
        // the first frame that shows the hold's bar.
        const Screenshot s = shot_until("quendle-" + std::to_string(hold.files),
                                        [&](const Screenshot& s) { return bar.lit_columns(s) >= hold.least; });
        EXPECT_GE(bar.lit_columns(s), hold.least) << "lit outside the bar, or too little of it";
        EXPECT_LE(bar.lit_columns(s), hold.most);
        if (&hold != &holds[1]) go_on(*program);
    }

    // Escape while it loads, held in the last third.
    press_escape(window);
    EXPECT_EQ(program->wait(60), 1) << program->output();
    EXPECT_TRUE(temp_files().empty());
    EXPECT_EQ(program->output().find("ERROR"), std::string::npos) << program->output();
}

TEST_F(LoadingScreenE2E, EscapeDuringTheFadeOutRemovesTheTemporaryFiles) {
    // The archive's staging file lives from its writing until the end of the
    // run; the fade-out follows the writing. Tidewell's own lasts a second,
    // about what a key press takes on a loaded machine: this one lasts two
    // minutes, and the run ends as soon as the key comes.
    fade_ms_ = 120'000;
    auto program = start(kTidewell, kArchiveWrite);
    std::string window = show_window(kTidewell);
    ASSERT_FALSE(window.empty()) << program->output();
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!archive_written() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(archive_written()) << program->output();
    std::vector<std::string> staging = temp_files();
    press_escape(window);

    EXPECT_EQ(program->wait(60), 1) << program->output();
    ASSERT_EQ(staging.size(), 1u);
    EXPECT_NE(staging[0].find("/tlx"), std::string::npos) << staging[0];
    EXPECT_TRUE(temp_files().empty());
}

TEST_F(LoadingScreenE2E, EscapeWhileTheScenesLoadEndsTheRunWithoutAnArchive) {
    auto program = start(kTidewell, kArchiveWrite, {10});
    std::string window = show_window(kTidewell);
    ASSERT_FALSE(window.empty()) << program->output();
    // Escape once the loading screen shows, the run held while loading.
    ASSERT_TRUE(held(*program, 10)) << program->output();
    Viewport v{test_support::geometry_of(display_, window)};
    const auto ring = [&](const Screenshot& s) { return ring_radius(s, v) > 0; };
    EXPECT_TRUE(ring(shot_until("tidewell-loading", ring)));
    press_escape(window);
    EXPECT_EQ(program->wait(60), 1) << program->output();
    EXPECT_FALSE(archive_written());
    EXPECT_TRUE(temp_files().empty());
    EXPECT_EQ(program->output().find("ERROR"), std::string::npos) << program->output();
}

// A stop signal while the scenes load (a script's `timeout`, Ctrl+C) ends
// the run at once, as Escape does, but by the signal, so that whoever sent
// it sees its usual status; a recording started while loading leaves no
// part, nor its lock. (SDL turned the signal into a request on the window's
// queue, which loading drained unread: the whole show played, or recorded.)
TEST_F(LoadingScreenE2E, AStopSignalWhileTheScenesLoadEndsTheRunByIt) {
    const struct {
        const char* what;
        int signal_number;
        bool record;
    } cases[] = {
        {"SIGTERM", SIGTERM, false},
        {"SIGTERM while recording", SIGTERM, true},
        {"SIGINT while recording", SIGINT, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto program = start(kTidewell, kArchiveWrite, {10}, c.record);
        std::string window = show_window(kTidewell);
        ASSERT_FALSE(window.empty()) << program->output();
        // The run held while loading, the loading screen up; the recording
        // opened before the files load.
        ASSERT_TRUE(held(*program, 10)) << program->output();
        Viewport v{test_support::geometry_of(display_, window)};
        const auto ring = [&](const Screenshot& s) { return ring_radius(s, v) > 0; };
        EXPECT_TRUE(ring(shot_until("tidewell-signal", ring)));
        const std::string part = work_.file(std::string(title_of(kTidewell)) + ".01.avi");
        EXPECT_EQ(fs::exists(part), c.record) << program->output();

        const auto sent = Clock::now();
        ASSERT_TRUE(program->signal_program(c.signal_number));
        // Held, the run would load on only after a minute, and the show would
        // then run until Escape.
        EXPECT_EQ(program->wait(30), 128 + c.signal_number) << program->output();
        std::printf("[          ] %s: ended %.2f s after the signal\n", c.what,
                    std::chrono::duration<double>(Clock::now() - sent).count());
        EXPECT_FALSE(archive_written());
        EXPECT_TRUE(temp_files().empty());
        EXPECT_FALSE(fs::exists(part)) << program->output();
        EXPECT_FALSE(fs::exists(work_.file("." + std::string(title_of(kTidewell)) + ".avi.lock")));
        EXPECT_EQ(program->output().find("ERROR"), std::string::npos) << program->output();
    }
}

}  // namespace
