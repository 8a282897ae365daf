// Recording a show: a generated soundtrack of a second and a half, recorded
// frame by frame into an AVI file until the music position stops moving; the
// file is then measured with ffprobe.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/clock.h"
#include "platform/audio/sound_fixtures.h"
#include "scenes/test_scenes.h"
#include "support/e2e_display.h"
#include "support/show_run.h"

namespace {

using scene_test::Near;
using scene_test::SceneManagerTest;

std::string command_output(const std::string& command) {
    std::string output = test_support::run_command(command).output;
    while (!output.empty() && (output.back() == '\n' || output.back() == ',')) output.pop_back();
    return output;
}

class RecordingTest : public SceneManagerTest {
protected:
    void SetUp() override {
        SceneManagerTest::SetUp();
        audio::set_playback_clock(&clock);
        ZemblaSystem::width = 64;
        ZemblaSystem::height = 36;
        ZemblaSystem::get_avi = true;
        ZemblaSystem::title = "recorded show";
    }
    void TearDown() override {
        SceneManagerTest::TearDown();
        audio::set_playback_clock(nullptr);
    }

    // Writes the song and makes it the soundtrack.
    void use_song(int rate, int channels, double seconds) {
        std::filesystem::create_directories("data/music");
        std::vector<uint8_t> ogg = sound_fixtures::ogg_tone(rate, channels, seconds);
        std::ofstream("data/music/song.ogg", std::ios::binary)
            .write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
        ZemblaSystem::music_file = "data/music/song.ogg";
    }

    // Frames until the manager quits by itself (at most `limit`).
    int record(int limit) {
        manager->start();
        int frames = 0;
        while (!ZemblaSystem::quitting && frames < limit) {
            manager->frame();
            ++frames;
        }
        return frames;
    }

    audio::ManualClock clock;

    std::string probe(const std::string& stream, const std::string& entries) {
        return command_output("ffprobe -v error -count_frames -select_streams " + stream +
                              " -show_entries stream=" + entries + " -of csv=p=0 'recorded show.01.avi'");
    }

};

TEST_F(RecordingTest, RecordsEveryFrameWithItsSoundUntilTheSongEnds) {
    // 32000 Hz: a frame's sound is 1066.67 sample frames, so slices must
    // alternate in length to stay whole and in step.
    use_song(32000, 2, 1.5);
    scene_test::write_track("ActiveScene1st", 0);
    make_manager();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "the cursor shows while recording";
    ASSERT_EQ(manager->get_music()->num_samples, 32000u * 2 * 3 / 2);
    EXPECT_EQ(record(200), 45);
    EXPECT_EQ(manager->get_frame_count(), 45u);
    EXPECT_EQ(events.quits, 1);
    EXPECT_EQ(scene_test::made_scenes[0]->draws, 45);
    manager.reset();  // finishes the file

    ASSERT_TRUE(std::filesystem::exists("recorded show.01.avi"));
    EXPECT_EQ(probe("v:0", "codec_name,width,height,nb_read_frames"), "rawvideo,64,36,45");
    EXPECT_EQ(probe("v:0", "r_frame_rate"), "30/1");
    EXPECT_EQ(probe("a:0", "codec_name,sample_rate,channels"), "pcm_s16le,32000,2");
    // Every sample of the song, no more: 1.5 s.
    std::string samples = command_output(
        "ffmpeg -v error -i 'recorded show.01.avi' -map 0:a -f s16le - | wc -c");
    EXPECT_EQ(samples, std::to_string(32000 * 2 * 2 * 3 / 2));
}

// A recording that cannot be created (a folder that is missing, or not
// writable) ends the run naming the file and the system's reason.
TEST_F(RecordingTest, AFileThatCannotBeCreatedIsNamedWithTheReason) {
    use_song(32000, 2, 0.5);
    scene_test::write_track("ActiveScene1st", 0);
    ZemblaSystem::title = "missing/recorded show";
    EXPECT_FATAL(make_manager(), "Failed to open video file missing/recorded show.avi (missing/recorded "
                                 "show.01.avi: No such file or directory)");
}

TEST_F(RecordingTest, TheLastFrameRecordsWhatIsLeftOfTheSong) {
    // 22050 Hz, and a song that ends 10 sample frames into a frame's share:
    // the last frame records those 10 and the run ends after it.
    use_song(22050, 2, (735.0 * 20 + 10) / 22050.0);
    make_manager();
    ASSERT_EQ(manager->get_music()->num_samples, (735u * 20 + 10) * 2);
    const int frames = record(200);
    EXPECT_EQ(frames, 21);
    EXPECT_EQ(events.quits, 1);
    manager.reset();
    EXPECT_EQ(probe("v:0", "nb_read_frames"), "21");
    EXPECT_EQ(command_output("ffmpeg -v error -i 'recorded show.01.avi' -map 0:a -f s16le - | wc -c"),
              std::to_string((735 * 20 + 10) * 2 * 2));
}

}  // namespace

namespace {

TEST_F(RecordingTest, FramesWithNoSoundLeftRecordPicturesOnly) {
    // The decoded sound ends half-way while the clock still runs to the end
    // of the song: the frames after it write no sound and do not fail.
    use_song(44100, 2, 1.0);
    make_manager();
    manager->get_music()->num_samples = 44100;  // half a second of stereo
    EXPECT_EQ(record(200), 30);
    EXPECT_EQ(events.quits, 1);
    manager.reset();
    EXPECT_EQ(probe("v:0", "nb_read_frames"), "30");
    EXPECT_EQ(command_output("ffmpeg -v error -i 'recorded show.01.avi' -map 0:a -f s16le - | wc -c"),
              std::to_string(44100 * 2));
}

}  // namespace

namespace {

TEST_F(RecordingTest, WithoutRecordingTheEndOfTheSongPostsOneQuit) {
    ZemblaSystem::get_avi = false;
    use_song(44100, 2, 0.5);
    make_manager();
    manager->start();
    manager->frame();
    EXPECT_EQ(manager->get_frame_count(), 1u);
    clock.advance_seconds(0.6);
    for (int i = 0; i < 3; ++i) manager->frame();
    EXPECT_EQ(events.quits, 1);
    EXPECT_TRUE(ZemblaSystem::quitting);
    EXPECT_EQ(manager->get_frame_count(), 1u) << "nothing drawn or counted after the end";
}

}  // namespace

namespace {

// A recording whose last part cannot be finished whole (a disk that fills
// while its index is written; here a file-size limit inside the index) ends
// the run with the part's name and the system's reason, and the part plays
// with the frames it keeps.
TEST_F(RecordingTest, APartThatCannotBeFinishedWholeEndsTheRunWithItsReason) {
    use_song(32000, 2, 1.0);
    make_manager();
    EXPECT_EQ(record(200), 30);
    // Every chunk is written; the index (8 + 60 x 16 bytes) comes at the end.
    const uintmax_t chunks_end = std::filesystem::file_size("recorded show.01.avi");
    {
        test_support::ScopedFileSizeLimit limit(chunks_end + 400);
        EXPECT_FATAL(manager->finish_recording(),
                     "Failed to finish video file recorded show.01.avi: File too large");
    }
    manager.reset();

    const int stated = std::atoi(probe("v:0", "nb_frames").c_str());
    EXPECT_EQ(probe("v:0", "nb_read_frames"), std::to_string(stated));
    EXPECT_GT(stated, 0);
    EXPECT_LE(stated, 30);
    // The last chunks (here at least the last frame's sound) made room for
    // the index.
    const std::string sound_bytes =
        command_output("ffmpeg -v error -i 'recorded show.01.avi' -map 0:a -f s16le - | wc -c");
    EXPECT_LT(std::atoi(sound_bytes.c_str()), 32000 * 2 * 2);
    EXPECT_GT(std::atoi(sound_bytes.c_str()), 0);
}

}  // namespace

namespace {

// A window manager may size the show's window as it maps it, while the show
// loads, or at any time during the show, to any shape; the recording is
// 64x48 with 16:9 render area, bars above and below it.
struct WindowResize {
    const char* name;
    int loading_width, loading_height;  // the size it takes while loading (0: none)
    unsigned at_frame;                  // the show's frame before which it takes this one (0: none)
    int width, height;
};

const WindowResize kWindowResizes[] = {
    {"grown while loading", 128, 96, 0, 0, 0},
    {"shrunk while loading", 40, 30, 0, 0, 0},
    {"grown in the show", 0, 0, 12, 128, 96},
    {"shrunk in the show", 0, 0, 12, 40, 30},
    {"made wider while loading, then taller in the show", 160, 48, 35, 48, 120},
};

class RecordingWindowTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        ZemblaSystem::width = 64;
        ZemblaSystem::height = 48;
        use_song(32000, 2, 1.5);
        // Red, green on its left half, the blue overlay in the middle; from
        // the second second on, blurred (a pass that sizes targets of its own
        // as it first runs).
        scene_test::write_track("ActiveScene1st", 0);
        scene_test::write_track("ActiveScene2nd", 1);
        scene_test::write_track("ActiveScene4rd", 2);
        scene_test::write_keys("ppBlur", {{0, -1, SyncKeyType::Step}, {16, 0, SyncKeyType::Step}});
    }

    // Records the whole show as "<title>.01.avi", the window resized as
    // `resize` says (none: it keeps the recording's size).
    void take(const std::string& title, const WindowResize* resize) {
        ZemblaSystem::title = title;
        ZemblaSystem::quitting = false;  // the last take ended the show
        make_manager();
        if (resize && resize->loading_width) resize_window(resize->loading_width, resize->loading_height);
        manager->start();
        while (!ZemblaSystem::quitting && manager->get_frame_count() < 200) {
            if (resize && resize->at_frame && manager->get_frame_count() == resize->at_frame)
                resize_window(resize->width, resize->height);
            manager->frame();
        }
        manager.reset();
    }

    // Every frame of the recording as RGB bytes, top row first.
    static std::string frames_rgb(const std::string& title) {
        return test_support::run_command("ffmpeg -v error -i '" + title + ".01.avi' -f rawvideo -pix_fmt rgb24 -")
            .output;
    }
};

// The pixel at (x, y) of frame `frame` of 64x48 frames.
std::vector<int> rgb_at(const std::string& frames, int frame, int x, int y) {
    const size_t at = ((static_cast<size_t>(frame) * 48 + y) * 64 + x) * 3;
    if (frames.size() < at + 3) return {};
    return {static_cast<unsigned char>(frames[at]), static_cast<unsigned char>(frames[at + 1]),
            static_cast<unsigned char>(frames[at + 2])};
}

// Every frame of a recording is the whole show at the recording's size,
// whatever the window's size does: the frames of a take whose window was
// resized are those of a take whose window kept its size. (The render area
// followed the window and the frame was read from the window's lower left
// corner: a crop of a grown window, the show small beside black in a shrunk
// one.)
TEST_F(RecordingWindowTest, EveryFrameIsTheWholeShowAtTheRecordingsSizeWhateverTheWindowDoes) {
    take("kept", nullptr);
    const std::vector<std::string> kept = test_support::frame_hashes({"kept.01.avi"});
    ASSERT_EQ(kept.size(), 45u);
    // That take is the whole show in every frame, the first blurred one too:
    // bars above and below the 64x36 render area, green on its left, red on
    // its right, the overlay in between.
    const std::string frames = frames_rgb("kept");
    ASSERT_EQ(frames.size(), 64u * 48 * 3 * kept.size());
    for (int frame = 0; frame < static_cast<int>(kept.size()); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_THAT(rgb_at(frames, frame, 32, 2), Near(std::vector<int>{0, 0, 0}));
        EXPECT_THAT(rgb_at(frames, frame, 32, 45), Near(std::vector<int>{0, 0, 0}));
        EXPECT_THAT(rgb_at(frames, frame, 4, 24), Near(std::vector<int>{0, 255, 0}));
        EXPECT_THAT(rgb_at(frames, frame, 60, 24), Near(std::vector<int>{255, 0, 0}));
    }
    EXPECT_NE(kept.front(), kept.back()) << "the blur comes in the second second";

    for (const WindowResize& resize : kWindowResizes) {
        SCOPED_TRACE(resize.name);
        const std::string title = std::string("resized ") + resize.name;
        take(title, &resize);
        const std::vector<std::string> resized = test_support::frame_hashes({title + ".01.avi"});
        ASSERT_EQ(resized.size(), kept.size());
        std::string differing;
        for (size_t i = 0; i < kept.size(); ++i)
            if (resized[i] != kept[i]) differing += " " + std::to_string(i);
        EXPECT_EQ(differing, "") << "frames that differ from those of the take whose window kept its size";
    }
}

// Meanwhile the window shows the show fitted into it, as a show that is not
// recorded is.
TEST_F(RecordingWindowTest, TheWindowShowsTheRecordedShowFittedIntoIt) {
    scene_test::write_track("ActiveScene4rd", -1);
    make_manager();
    manager->start();
    struct Case {
        int width, height;
        int bar;  // rows of black above and below the show
    };
    for (const Case& window : {Case{128, 72, 0}, Case{128, 96, 12}, Case{32, 40, 11}}) {
        SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
        resize_window(window.width, window.height);
        manager->frame();
        const int middle = window.height / 2;
        EXPECT_THAT(window_pixel(window.width / 8, middle), Near(std::vector<int>{0, 255, 0}));
        EXPECT_THAT(window_pixel(window.width * 7 / 8, middle), Near(std::vector<int>{255, 0, 0}));
        if (window.bar > 0) {
            EXPECT_THAT(window_pixel(window.width / 2, window.bar - 1), Near(std::vector<int>{0, 0, 0}));
            EXPECT_THAT(window_pixel(window.width / 2, window.height - window.bar), Near(std::vector<int>{0, 0, 0}));
        }
    }
}

}  // namespace
