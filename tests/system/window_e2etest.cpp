// The show's window on a virtual display, sized as a window manager sizes
// it: a tiling one resizes a window as it maps it, while the show loads;
// any may resize it during the show.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e_display.h"
#include "support/show_run.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using Clock = std::chrono::steady_clock;

// The share of the rectangle's pixels that are not black.
double drawn_share(const Screenshot& shot, const Geometry& area) {
    if (!shot.holds(area) || area.width <= 0 || area.height <= 0) return 0.0;
    long drawn = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            drawn += p[0] > 16 || p[1] > 16 || p[2] > 16;
        }
    return static_cast<double>(drawn) / (static_cast<double>(area.width) * area.height);
}

// The window grows from 640x360 to 1024x576 while the show loads: its first
// frames fill the whole window. (The scene manager kept the size it was made
// for, and the show sat in the window's lower left corner until the window
// was resized again; shrunk, only a part of the show was seen.)
TEST(ShowWindowE2ETest, AResizeWhileTheShowLoadsSizesTheShowsFirstFrames) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    TempDir work, out;
    fs::copy_file(binary_path("run/debug/data.tlx"), work.file("data.tlx"));
    ProgramRun::Options options = ProgramRun::Options::in_folder(binary_path("program_driver"), work.path(), &display);
    options.output_file = out.file("output.txt");
    options.arguments = {"0", "--answer", "run", "640x360", "--pause-at", "scene manager built"};
    ProgramRun program(options);

    ASSERT_TRUE(program.wait_for_line("Paused at scene manager built", 120)) << program.output();
    const auto small = [](const Geometry& g) { return g.width == 640 && g.height == 360; };
    const std::string window = wait_for_window(display, "Internal debugging", small, 30);
    ASSERT_FALSE(window.empty()) << program.output();
    display.x("xdotool windowsize --sync " + window + " 1024 576");
    const auto large = [](const Geometry& g) { return g.width == 1024 && g.height == 576; };
    ASSERT_FALSE(wait_for_window(display, "Internal debugging", large, 30).empty());
    ASSERT_TRUE(program.signal_program(SIGUSR1));
    ASSERT_TRUE(program.wait_for_line("The show runs", 120)) << program.output();

    // The debug show's tiles cover its whole 16:9 frame, which fills the
    // window: its upper right corner, outside where a 640x360 show would be
    // drawn, holds them too.
    const Geometry where = geometry_of(display, window);
    const Geometry upper_right{where.x + 640, where.y, where.width - 640, where.height - 360, true};
    const Screenshot shot = wait_for_screen(
        display, [&](const Screenshot& s) { return drawn_share(s, upper_right) > 0.9; }, 30,
        screenshot_path(out.path(), "resized-show.png"));
    EXPECT_GT(drawn_share(shot, upper_right), 0.9) << "the show kept the size it was loaded at";

    ASSERT_TRUE(program.signal_program(SIGTERM));
    EXPECT_EQ(program.wait(60), 0) << program.output();
}

// --- a recording's window --------------------------------------------------------------

// How a take's window is resized: held at `pause_at` (none: it keeps the
// size it was opened at), the window takes this size.
struct WindowResize {
    const char* name;
    const char* pause_at;
    int width, height;
};

// Pelltide recorded at 320x180 (Get avi, as the driver answers the dialog),
// its window resized as `resize` says; the hashes of its frames, once the
// run has ended by itself (none, with a test failure, when it did not).
std::vector<std::string> record_pelltide(const VirtualDisplay& display, const WindowResize* resize) {
    TempDir work;
    fs::copy_file(binary_path("run/pelltide/data.tlx"), work.file("data.tlx"));
    ProgramRun::Options options = ProgramRun::Options::in_folder(binary_path("program_driver"), work.path(), &display);
    options.arguments = {"2", "--answer", "avi", "320x180"};
    if (resize) options.arguments.insert(options.arguments.end(), {"--pause-at", resize->pause_at});
    ProgramRun program(options);
    if (resize) {
        if (!program.wait_for_line(std::string("Paused at ") + resize->pause_at, 120)) {
            ADD_FAILURE() << "not held at " << resize->pause_at << "\n" << program.output();
            return {};
        }
        const auto opened = [](const Geometry& g) { return g.width == 320 && g.height == 180; };
        const std::string window = wait_for_window(display, "Pelltide", opened, 30);
        display.x("xdotool windowsize --sync " + window + " " + std::to_string(resize->width) + " " +
                  std::to_string(resize->height));
        const auto resized = [&](const Geometry& g) { return g.width == resize->width && g.height == resize->height; };
        if (window.empty() || wait_for_window(display, "Pelltide", resized, 30).empty()) {
            ADD_FAILURE() << "the window was not resized\n" << program.output();
            return {};
        }
        program.signal_program(SIGUSR1);
    }
    const int status = program.wait(240);
    if (status != 0) {
        ADD_FAILURE() << "status " << status << "\n" << program.output();
        return {};
    }
    return frame_hashes(read_recording(work.path(), "Pelltide").parts);
}

// Every frame of a recording is the whole show at the recording's size,
// whatever the window's size does: the frames of a take whose window was
// grown or shrunk while the show loaded, or resized after the show's first
// frame, are those of a take whose window kept its size. (The scene
// manager's render area followed the window, and the recording read its
// size from the window's lower left corner: a grown window recorded a
// crop, a shrunk one the show small beside black.)
TEST(RecordingWindowE2ETest, ATakeWhoseWindowIsResizedHasTheFramesOfOneWhoseWindowIsNot) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const std::vector<std::string> kept = record_pelltide(display, nullptr);
    ASSERT_EQ(kept.size(), 1845u) << "the whole show";

    const WindowResize resizes[] = {
        {"grown while loading", "scene manager built", 640, 360},
        {"shrunk while loading", "scene manager built", 240, 135},
        {"resized in the show", "show loop", 512, 288},
    };
    for (const WindowResize& resize : resizes) {
        SCOPED_TRACE(resize.name);
        const std::vector<std::string> resized = record_pelltide(display, &resize);
        ASSERT_EQ(resized.size(), kept.size());
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < kept.size(); ++i)
            if (resized[i] != kept[i] && differing++ == 0) first = i;
        EXPECT_EQ(differing, 0u) << "frames that differ from the take whose window kept its size, the first "
                                 << first;
    }
}

}  // namespace
