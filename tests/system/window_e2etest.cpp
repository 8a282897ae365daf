// The show's window on a virtual display, sized as a window manager sizes
// it: a tiling one resizes a window as it maps it, while the show loads.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "support/e2e_display.h"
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

}  // namespace
