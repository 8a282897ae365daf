// Production 2, "Pelltide", as a person runs it from its packed archive: the
// setup dialog answered, the logo with its loading bar, the show of drum
// shapes and bass arcs to the end of the song, and the end by itself with
// status 0; the whole show recorded to AVI at 320 x 180, with frames picked
// from the notes (which drum shapes are up, which bass note sounds) looked
// at; and bad note data, which ends the run with its message and status 1.
// Where a test must look or act in a phase that a fast machine gets through
// in less time than a screenshot takes (the logo, a recording's show), the
// program runs with a hold there (tests/drivers/program_driver.cpp: the real
// program, dialog and all).
#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "scenes/scene_musicvectors/drum_shapes.h"
#include "support/e2e_display.h"
#include "support/show_run.h"
#include "support/test_support.h"
#include "system/productions.h"
#include "util/music/midi.h"
#include "util/music/notedata.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

const char* const kTitle = "Pelltide";
const char* const kProgram = "zembla-pelltide";
const char* const kMidi = "data/music/grovelight_bassintro.mid";
constexpr double kFps = 30.0;

std::string archive() { return binary_path("run/pelltide/data.tlx"); }

// The notes of the song, as the program reads them.
class Song {
public:
    Song() : bytes_(read_file(source_path(kMidi))),
             notes_(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size(), kMidi) {}

    float bpm() const { return notes_.bpm; }
    const std::string& bytes() const { return bytes_; }

    // The drum shapes shown at a beat.
    std::array<bool, kDrumShapeCount> shapes_at(float beat) {
        Track& drums = track("Ruff Kit");
        std::vector<uint8_t> keys;
        for (const Note& n : drums.notes) keys.push_back(n.key);
        return drum_shapes_shown(keys, note_states(drums, beat));
    }

    bool bass_sounds_at(float beat) { return bass_arc_at(beat) >= 0; }

    // The arc of the bass line raised at a beat (the index of the sounding
    // bass note in the note list), -1 when none is.
    int bass_arc_at(float beat) {
        const std::vector<bool> states = note_states(track("Playfulbass"), beat);
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i]) return static_cast<int>(i);
        return -1;
    }

    // The first recorded frame from `from_beat` on whose neighbours (a
    // frame either side) show the same shapes and bass arc as it does, and
    // for which `wanted` holds; its time in seconds, -1 when there is none
    // before `to_beat`.
    template <typename Wanted>
    double steady_frame(float from_beat, float to_beat, Wanted wanted) {
        const double spf = 1.0 / kFps;
        for (double t = from_beat * 60.0 / bpm(); t * bpm() / 60.0 < to_beat; t += spf) {
            auto at = [&](double s) { return std::make_pair(shapes_at(float(s * bpm() / 60.0)), bass_arc_at(float(s * bpm() / 60.0))); };
            auto here = at(t);
            if (!wanted(here.first, here.second >= 0)) continue;
            bool steady = true;
            for (int d = -1; d <= 1; ++d) steady = steady && at(t + d * spf) == here;
            if (steady) return t;
        }
        return -1.0;
    }

private:
    Track& track(const std::string& name) {
        for (Track& t : notes_.tracks)
            if (t.name == name) return t;
        throw std::runtime_error("no track " + name);
    }

    std::string bytes_;
    MidiNoteData notes_;
};

// Pixels of a frame of the 320 x 180 recording, y from the top.
struct Picture {
    const std::vector<unsigned char>& rgb;
    int width = 320;
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    int luma(int x, int y) const { return (299 * at(x, y)[0] + 587 * at(x, y)[1] + 114 * at(x, y)[2]) / 1000; }
    // A line (white, tinted a little or much): bright.
    bool lit(int x, int y) const { return luma(x, y) > 140; }
    // Black, give or take the film grain.
    bool dark(int x, int y) const { return luma(x, y) < 24; }
    // A fill: well away from black, and far from grey.
    bool coloured(int x, int y) const {
        const unsigned char* c = at(x, y);
        const int high = std::max({c[0], c[1], c[2]}), low = std::min({c[0], c[1], c[2]});
        return high > 90 && high - low > 50;
    }
    // Any lit pixel in the rectangle.
    bool lit_in(int x0, int y0, int x1, int y1) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (lit(x, y)) return true;
        return false;
    }
};

TEST(PelltideE2ETest, RecordsTheWholeShowFromTheArchive) {
    ASSERT_TRUE(fs::exists(archive())) << archive() << " is packed by the build";
    VirtualDisplay display(320, 180);
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    TempDir work, dir;
    fs::create_symlink(archive(), work.file("data.tlx"));
    Recording recording = record_show(display, kProgram, kTitle, work.path(), dir.file("output.txt"), 400);
    ASSERT_FALSE(recording.parts.empty());

    // As long as the soundtrack, to within a frame, at the display's size.
    const double song = probe_duration(source_path("data/music/grovelight_bassintro.ogg"));
    ASSERT_GT(song, 45.0);
    EXPECT_NEAR(recording.total(), song, 1.0 / kFps);
    EXPECT_EQ(video_size(recording.parts[0]), std::make_pair(320, 180));

    // Frames picked from the notes: in the drums' bars before the bass (past
    // the fade in), one with the border frame alone (held from a kick), one
    // with the snare's shape alone, one with the corner X; then one with the
    // snare's shape alone and a bass note that raises one of the arcs left
    // of it. The drum notes hold their shapes between hits, so no frame of
    // these bars is without one.
    Song notes;
    using Shapes = std::array<bool, kDrumShapeCount>;
    const double kick = notes.steady_frame(4, 31, [](const Shapes& s, bool) { return s == Shapes{false, true, false}; });
    const double snare = notes.steady_frame(4, 31, [](const Shapes& s, bool) { return s == Shapes{false, false, true}; });
    const double hats = notes.steady_frame(4, 31, [](const Shapes& s, bool) { return s[kCornerX]; });
    // The arc must lie clear of the snare's shape (x 96 to 224): one of the
    // first three or the last.
    double bass = -1;
    int arc = -1;
    for (float from = 36; from < 64 && bass < 0;) {
        const double t = notes.steady_frame(from, 64, [](const Shapes& s, bool b) { return b && s == Shapes{false, false, true}; });
        if (t < 0) break;
        const int a = notes.bass_arc_at(float(t * notes.bpm() / 60.0));
        if (a <= 2 || a == 7) {
            bass = t;
            arc = a;
        }
        from = float(t * notes.bpm() / 60.0) + 0.05f;
    }
    ASSERT_GT(kick, 0);
    ASSERT_GT(snare, 0);
    ASSERT_GT(hats, 0);
    ASSERT_GT(bass, 0);
    auto frame = [&](double seconds, const char* name) {
        RecordedFrame f = frame_at(recording, seconds, screenshot_path(dir.path(), std::string("pelltide-") + name + ".png"));
        EXPECT_EQ(f.rgb.size(), 320u * 180 * 3) << name;
        f.rgb.resize(320u * 180 * 3);
        return f;
    };
    RecordedFrame on_kick = frame(kick, "kick"), on_snare = frame(snare, "snare"), on_hats = frame(hats, "hats"),
                  on_bass = frame(bass, "bass");

    // The border frame alone: lit 16 pixels in from the left, the middle
    // dark. The snare's shape alone: its fill colours the middle, the border
    // is dark. The X: lit on its upper left stroke, which runs from (32, 18)
    // to (96, 54). Each part of the show tints the white lines and the red
    // fill, so the checks ask for light and colour, not for given colours.
    Picture k{on_kick.rgb}, s{on_snare.rgb}, h{on_hats.rgb}, b{on_bass.rgb};
    EXPECT_TRUE(k.lit_in(14, 80, 19, 100)) << "at " << kick << " s";
    EXPECT_TRUE(k.dark(160, 90)) << "at " << kick << " s";
    EXPECT_TRUE(s.coloured(160, 90)) << "at " << snare << " s";
    EXPECT_FALSE(s.lit_in(14, 80, 19, 100)) << "at " << snare << " s";
    EXPECT_TRUE(h.lit_in(60, 33, 68, 39)) << "at " << hats << " s";
    EXPECT_GT(mean_difference(on_kick.rgb, on_snare.rgb), 10.0);
    // The raised arc: the bass line's arcs share the left 80 % of the width
    // (32 pixels each), the baseline 135 pixels down, the tops at 67.
    const int left = arc * 32;
    EXPECT_TRUE(b.lit_in(left + 8, 70, left + 24, 125)) << "arc " << arc << " at " << bass << " s";
}

TEST(PelltideE2ETest, PlaysFromTheDialogThroughTheLogoToTheEndOfTheSong) {
    ASSERT_TRUE(fs::exists(archive())) << archive() << " is packed by the build";
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    TempDir work, dir;
    fs::create_symlink(archive(), work.file("data.tlx"));
    // The program held once its scenes are built, the logo still up: a fast
    // machine loads in less time than a screenshot takes.
    std::unique_ptr<ProgramRun> program =
        start_show(display, "program_driver", kTitle, work.path(), dir.file("output.txt"), 200, SetupAnswer::Play,
                   {std::to_string(production_id("pelltide")), "--pause-at", "scene manager built"});
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->wait_for_line("Paused at scene manager built", 120)) << program->output();

    // The logo shows while loading: the night-blue field with the pale blue
    // emblem; then the show, black (under a little film grain) with light
    // and coloured shapes.
    const auto logo = [](const Screenshot& shot) {
        if (shot.width != VirtualDisplay::kWidth) return false;
        const unsigned char* emblem = shot.at(640, 288);  // the emblem's middle
        const unsigned char* corner = shot.at(20, 20);
        return emblem[2] > 200 && emblem[0] < 200 && corner[2] > corner[0];
    };
    const auto show = [](const Screenshot& shot) {
        if (shot.width != VirtualDisplay::kWidth) return false;
        const unsigned char* corner = shot.at(20, 20);
        return corner[0] < 24 && corner[1] < 24 && corner[2] < 24 && shot.share_of_white() < 0.2;
    };
    EXPECT_TRUE(logo(wait_for_screen(display, logo, 60, screenshot_path(dir.path(), "pelltide-logo.png"))));
    ASSERT_TRUE(program->signal_program(SIGUSR1));  // loading goes on
    EXPECT_TRUE(show(wait_for_screen(
        display, [&](const Screenshot& shot) { return show(shot) || !program->running(); }, 90,
        screenshot_path(dir.path(), "pelltide-show.png"))));
    EXPECT_EQ(program->wait(150), 0) << program->output();
    EXPECT_EQ(program->output().find("ERROR:"), std::string::npos) << program->output();
}

// A recording that ends from outside during the show leaves parts that
// play whole: ffprobe reads every frame of each, at least the frames of the
// last progress line printed before the end. Recorded at 320 x 180. (A
// part's headers used to be written only when it was finished, so a kill
// left every frame unreadable.) The program runs with a hold after its first
// progress line (tests/drivers/program_driver.cpp): each ending comes while
// the show records, however fast the machine records it (some 4 s for the
// whole show on two free cores).
TEST(PelltideE2ETest, ARecordingEndedDuringTheShowLeavesPartsThatPlay) {
    ASSERT_TRUE(fs::exists(archive())) << archive() << " is packed by the build";
    const struct {
        const char* what;
        void (*end)(ProgramRun& run);  // ends the run held in the show
        int status;                    // of the run
        bool seen;                     // the program sees the ending: it finishes every part, lets the lock go
    } endings[] = {
        {"SIGKILL (the out-of-memory killer, kill -9)",
         [](ProgramRun& run) { EXPECT_TRUE(run.signal_program(SIGKILL)); }, 128 + SIGKILL, false},
        // A closed terminal ends the show as Escape does.
        {"SIGHUP (its terminal closed)", [](ProgramRun& run) { EXPECT_TRUE(run.signal_program(SIGHUP)); }, 0,
         true},
        // A console that cannot be written ends nothing: the recording goes
        // on, until a SIGTERM ends the show as Escape does, or to the show's
        // end, which a fast machine reaches first.
        {"SIGPIPE (its console gone), then SIGTERM",
         [](ProgramRun& run) {
             const std::string held = run.output();
             EXPECT_TRUE(run.signal_program(SIGPIPE));
             EXPECT_TRUE(run.signal_program(SIGUSR1));  // the hold let go
             if (wait_for_progress_or_end(run, progress_lines(held) + 2, 120)) run.signal_program(SIGTERM);
             run.wait(60);
             const std::string after = run.output();
             EXPECT_TRUE(last_progress_frames(after) > last_progress_frames(held) ||
                         after.find("Finished dumping") != std::string::npos)
                 << "the recording did not go on\n" << after;
         },
         0, true},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.what);
        VirtualDisplay display(320, 180);
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        TempDir work, dir;
        fs::create_symlink(archive(), work.file("data.tlx"));
        std::unique_ptr<ProgramRun> run =
            start_show(display, "program_driver", kTitle, work.path(), dir.file("output.txt"), 300, SetupAnswer::GetAvi,
                       {std::to_string(production_id("pelltide")), "--pause-at", "recording progress"});
        ASSERT_TRUE(run);
        ASSERT_TRUE(run->wait_for_line("Paused at recording progress", 240)) << run->output();
        const unsigned reported = last_progress_frames(run->output());
        ending.end(*run);
        EXPECT_EQ(run->wait(60), ending.status) << run->output();

        const unsigned played = expect_parts_play_whole(work.path(), kTitle, ending.seen);
        std::printf("%s: %u frames play, the last progress line said %u\n", ending.what, played, reported);
        EXPECT_GE(played, reported) << run->output();
        if (ending.seen) {
            EXPECT_GE(played, last_progress_frames(run->output())) << run->output();
            EXPECT_FALSE(fs::exists(work.file(std::string(".") + kTitle + ".avi.lock")));
        }
    }
}

TEST(PelltideE2ETest, BadNoteDataEndsTheRunWithItsMessage) {
    ASSERT_TRUE(fs::exists(archive())) << archive() << " is packed by the build";
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    Song notes;
    std::string renamed = notes.bytes();
    const size_t at = renamed.find("Ruff Kit");
    ASSERT_NE(at, std::string::npos);
    renamed.replace(at, 8, "Ruff Kat");
    const struct {
        const char* what;
        bool remove;
        std::string midi;
        std::string message;
    } cases[] = {
        {"the description names a MIDI file the archive lacks", true, "", std::string("Failed to load ") + kMidi},
        {"the MIDI file has no drum track", false, renamed, "Could not find track Ruff Kit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work, dir;
        if (c.remove)
            write_archive_without(archive(), kMidi, work.path());
        else
            write_archive_replacing(archive(), kMidi, std::vector<uint8_t>(c.midi.begin(), c.midi.end()), work.path());
        std::unique_ptr<ProgramRun> run =
            start_show(display, kProgram, kTitle, work.path(), dir.file("output.txt"), 300, SetupAnswer::Play);
        ASSERT_TRUE(run);
    
        std::string caption =
            answer_error_box(display, *run, 60, screenshot_path(dir.path(), "pelltide-error-box.png"));
        EXPECT_EQ(caption.rfind("Error in file ", 0), 0u) << caption << "\n" << run->output();
        EXPECT_EQ(run->wait(20), 1) << run->output();
        const std::string output = run->output();
        const size_t error = output.find("ERROR: ");
        ASSERT_NE(error, std::string::npos) << output;
        EXPECT_NE(output.find(c.message, error), std::string::npos) << c.message << "\n" << output;
    }
}

}  // namespace
