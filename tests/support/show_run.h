// What the e2e tests of whole productions share beyond the display: running
// a production's program, recording its show to AVI and reading it back (its
// parts, their lengths and size, a frame at a time), measuring frames,
// damaging a production's archive, and answering the box that a fatal error
// shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/e2e_display.h"

namespace test_support {

// The duration ffprobe reads from a media file, -1 when it cannot.
double probe_duration(const std::string& file);

// The width and height of the first video stream of `file`, {0, 0} when
// ffprobe cannot read one.
std::pair<int, int> video_size(const std::string& file);

// How a test answers a production's setup dialog.
enum class SetupAnswer { Play, GetAvi };

// Starts `program` (an executable of the build tree, such as
// "zembla-quendle", or "program_driver" with its `arguments`) on `display` in
// `work`, a folder that holds the production's data.tlx, its console output
// in `output` and `seconds` as the last guard, and answers its setup dialog,
// titled `title`; the run, or none (with a test failure) when no dialog came.
std::unique_ptr<ProgramRun> start_show(const VirtualDisplay& display, const std::string& program,
                                       const std::string& title, const std::string& work, const std::string& output,
                                       int seconds, SetupAnswer answer,
                                       const std::vector<std::string>& arguments = {});

// The program driver (tests/drivers/program_driver.cpp) recording the debug
// production at 320x180 in `work` (where its archive is copied), held at
// its first progress line ("Paused at recording progress") until a stop
// signal or SIGUSR1 comes, with the driver's `more` options besides; its
// console in `output`.
ProgramRun::Options held_debug_recording(const VirtualDisplay& display, const std::string& work,
                                         const std::string& output, const std::vector<std::string>& more = {});

// A recording's parts in order ("<title>.01.avi", "<title>.02.avi", ...)
// with their durations.
struct Recording {
    std::vector<std::string> parts;
    std::vector<double> durations;
    double total() const;
};
Recording read_recording(const std::string& folder, const std::string& title);

// Starts the show as start_show() does, answering "Get avi", and gives it
// `seconds` to record the whole show and end by itself with status 0 and no
// error in its output. The recording it left in `work`; none (with a test
// failure) when the run went wrong.
Recording record_show(const VirtualDisplay& display, const std::string& program, const std::string& title,
                      const std::string& work, const std::string& output, int seconds);

// The hash of every frame of the video files (a recording's parts), in
// order: two recordings hold the same pictures when these are equal.
std::vector<std::string> frame_hashes(const std::vector<std::string>& files);

// The frames recorded by the last progress line ("Recorded frame N ...")
// in a run's console output; 0 before the first.
unsigned last_progress_frames(const std::string& output);

// How many progress lines of its recording a run's console output holds.
int progress_lines(const std::string& output);

// Waits up to `seconds` for the run to print `lines` progress lines of its
// recording, or to end (a recording may reach the show's end first); false
// (with a test failure and what it printed) when the deadline passed first.
bool wait_for_progress_or_end(ProgramRun& run, int lines, double seconds);

// A recording that a run left, however it ended: every part in `folder`
// ("<title>.01.avi", ...) plays whole. Each is one RIFF AVI file whose
// headers describe exactly the frames it holds whole (and a finished part
// its index too), and ffprobe -count_frames reads each of them without a
// word of error. `finished`: the run finished every part (an ending it
// saw); otherwise the last may have been cut off (a SIGKILL), without its
// index and with part of a chunk after its end. Test failures for what does
// not hold; the frames of all parts.
unsigned expect_parts_play_whole(const std::string& folder, const std::string& title, bool finished);

struct RecordedFrame {
    double seconds;
    std::vector<unsigned char> rgb;
};

// The frame of the recording at `seconds`, found in the part that holds it,
// as RGB bytes; also written to `png` to look at.
RecordedFrame frame_at(const Recording& recording, double seconds, const std::string& png);

// The share of pixels with a channel above a quarter of full brightness.
double lit_share(const std::vector<unsigned char>& rgb);
double mean_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);

// Every two of the frames differ by more than `min_difference` on average
// (test failures naming the pair by `labels`, one a frame, if not).
void expect_frames_differ(const std::vector<RecordedFrame>& frames, const std::vector<std::string>& labels,
                          double min_difference);

// Packs the archive `archive` again into `folder`/data.tlx, without the
// entry `name`, or with its bytes replaced (as a text load stores them, with
// a zero byte after them), or with the bytes of several entries replaced
// (name, bytes). Each entry must be there (a test failure if not).
void write_archive_without(const std::string& archive, const std::string& name, const std::string& folder);
void write_archive_replacing(const std::string& archive, const std::string& name, const std::vector<uint8_t>& bytes,
                             const std::string& folder);
void write_archive_replacing(const std::string& archive,
                             const std::vector<std::pair<std::string, std::vector<uint8_t>>>& replacements,
                             const std::string& folder);

// Waits up to `seconds` for the error box, found by its title ("Error in
// file ..."; or another box, by the start of its title), takes its picture
// into `shot_file` once it has drawn its text and button, and checks it
// stays up for an answer; the box, or one without an id when none came
// while the program ran.
Window wait_for_error_box(const VirtualDisplay& display, ProgramRun& run, double seconds,
                          const std::string& shot_file, const std::string& title_start = "Error in file ");

// The same, then answers the box with Return; its title, or "" when no box
// came.
std::string answer_error_box(const VirtualDisplay& display, ProgramRun& run, double seconds,
                             const std::string& shot_file, const std::string& title_start = "Error in file ");

// How many of the console's fatal lines ("ERROR: ", the timestamp, a blank
// and the message, at the start of a line) carry a message that begins with
// `message`.
int fatal_lines_with(const std::string& output, const std::string& message);

// --- runs of the sanitizer build ------------------------------------------------------

// The sanitizer build whose programs the leak check runs, named by
// $ZEMBLA_LEAK_CHECK_BUILD (the test command sets it to its sanitizer tree);
// "" when none is named, and the tests that need one skip.
std::string sanitizer_build();

// The status the leak checker ends a leaking run with (its default, 1, is a
// fatal error's too).
constexpr int kLeakStatus = 23;

// The environment of a sanitized run with leak detection on: a leak ends it
// with kLeakStatus; the system libraries' leaks that tools/lsan.supp lists
// are not reported.
std::vector<std::pair<std::string, std::string>> leak_check_environment();

// A sanitized run ended well: status 0, and no report in its output (no leak
// of any kind, no error of the address checker, no undefined behaviour, no
// fatal error of the program's).
::testing::AssertionResult ended_clean(int status, const std::string& output);

// Waits for the sanitized program's setup dialog, titled `title`, to come
// and draw itself (either may take a while), then presses `keys` in it;
// false, with a test failure, when no dialog came.
bool answer_sanitized_dialog(const VirtualDisplay& display, ProgramRun& run, const std::string& title,
                             const std::string& keys, const std::string& shot_file);

}  // namespace test_support
