/*
 * Helpers for tests that run the program or its driver under a virtual display. They start a run,
 * answer its setup dialog or an error box with key presses, and wait on its output or its windows
 * against deadlines. Recordings are found by their numbered part files and checked with ffprobe,
 * ffmpeg and the AVI reader, down to single frames compared as raw RGB bytes. Other helpers
 * rewrite the data archive through the global DataFile state, count fatal lines in a run's output,
 * and set up or judge runs of a leak-checking build.
 */
#include "support/show_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/test_support.h"
#include "util/avi/avi_reader.h"
#include "util/data/data.h"

namespace test_support {

ProgramRun::Options held_debug_recording(const VirtualDisplay& display, const std::string& work,
                                         const std::string& output, const std::vector<std::string>& more) {
    // copy_file throws when work already holds data.tlx, so each work folder can take this call
    // only once.
    std::filesystem::copy_file(binary_path("run/debug/data.tlx"), work + "/data.tlx");
    ProgramRun::Options options = ProgramRun::Options::in_folder(binary_path("program_driver"), work, &display);
    options.output_file = output;
    // The fixed arguments come first, and `more` is appended after them.
    options.arguments = {"0", "--answer", "avi", "320x180", "--pause-at", "recording progress"};
    options.arguments.insert(options.arguments.end(), more.begin(), more.end());
    return options;
}

double probe_duration(const std::string& file) {
    // With -of csv=p=0, ffprobe prints only the number. A failed probe gives -1, while output that
    // does not parse gives 0 through atof.
    CommandResult r = run_command("ffprobe -v error -show_entries format=duration -of csv=p=0 " + shell_quoted(file));
    return r.status == 0 ? std::atof(r.output.c_str()) : -1.0;
}

std::pair<int, int> video_size(const std::string& file) {
    CommandResult r = run_command("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 " +
                                  shell_quoted(file));
    int width = 0, height = 0;
    // The output reads like 320,180. Anything else, or a failed probe, gives {0, 0}.
    if (r.status != 0 || std::sscanf(r.output.c_str(), "%d,%d", &width, &height) != 2) return {0, 0};
    return {width, height};
}

double Recording::total() const {
    double sum = 0.0;
    for (double d : durations) sum += d;
    return sum;
}

// Collects title.01.avi, title.02.avi and so on, and stops at the first missing number, so parts
// after a gap are not seen.
Recording read_recording(const std::string& folder, const std::string& title) {
    Recording recording;
    for (int part = 1;; ++part) {
        char name[32];
        // %02d pads to two digits: part 3 gives .03.avi, while part 100 gives .100.avi.
        std::snprintf(name, sizeof name, ".%02d.avi", part);
        std::string path = folder + "/" + title + name;
        if (!std::filesystem::exists(path)) break;
        recording.parts.push_back(path);
        recording.durations.push_back(probe_duration(path));
    }
    return recording;
}

// The program gets `seconds` as its time-out, while the wait for the setup dialog is a separate
// limit of at most 60 s.
std::unique_ptr<ProgramRun> start_show(const VirtualDisplay& display, const std::string& program,
                                       const std::string& title, const std::string& work, const std::string& output,
                                       int seconds, SetupAnswer answer, const std::vector<std::string>& arguments) {
    ProgramRun::Options options;
    options.program = binary_path(program);
    options.arguments = arguments;
    options.working_dir = work;
    options.output_file = output;
    options.display = &display;
    options.timeout_seconds = seconds;
    auto run = std::make_unique<ProgramRun>(options);
    std::string dialog = wait_for_window(display, title, is_dialog, 60);
    if (dialog.empty()) {
        ADD_FAILURE() << "no setup dialog \"" << title << "\"\n" << run->output();
        return nullptr;
    }
    // GetAvi presses alt+a; any other answer presses Return.
    press_keys(display, dialog, answer == SetupAnswer::GetAvi ? "alt+a" : "Return");
    return run;
}

Recording record_show(const VirtualDisplay& display, const std::string& program, const std::string& title,
                      const std::string& work, const std::string& output, int seconds) {
    auto started = std::chrono::steady_clock::now();
    std::unique_ptr<ProgramRun> run = start_show(display, program, title, work, output, seconds, SetupAnswer::GetAvi);
    if (!run) return {};
    // The wait stops five seconds before the run's own time-out.
    const int status = run->wait(seconds - 5);
    EXPECT_EQ(status, 0) << run->output();
    // Any failure so far returns an empty Recording, whose total is 0.
    if (status != 0) return {};
    // The time measured includes the wait for the setup dialog.
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("recording took %.1f s\n", took.count());
    EXPECT_EQ(run->output().find("ERROR:"), std::string::npos) << run->output();

    Recording recording = read_recording(work, title);
    if (recording.parts.empty()) ADD_FAILURE() << "no recording\n" << run_command("ls -l " + shell_quoted(work)).output;
    return recording;
}

// Decodes each file's video stream to framemd5 lines and keeps the last space-separated field of
// each, skipping # comment lines. The hashes of all files follow each other in order, so a
// recording split into parts compares with a whole one.
std::vector<std::string> frame_hashes(const std::vector<std::string>& files) {
    std::vector<std::string> hashes;
    for (const std::string& file : files) {
        std::istringstream lines(
            run_command("ffmpeg -v error -i " + shell_quoted(file) + " -map 0:v -f framemd5 -").output);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != '#') hashes.push_back(line.substr(line.rfind(' ') + 1));
    }
    return hashes;
}

unsigned last_progress_frames(const std::string& output) {
    const size_t at = output.rfind("Recorded frame ");
    // 15 is the length of "Recorded frame ". The number right after its last occurrence is read,
    // and the result is 0 when there is none.
    return at == std::string::npos ? 0 : static_cast<unsigned>(std::strtoul(output.c_str() + at + 15, nullptr, 10));
}

int progress_lines(const std::string& output) {
    const std::string opening = "Recorded frame ";
    int lines = 0;
    // Searching on from at + 1 counts every occurrence, not only those that open a line.
    for (size_t at = output.find(opening); at != std::string::npos; at = output.find(opening, at + 1)) ++lines;
    return lines;
}

// Polls the output every 20 ms. Returns true once the count is reached or the run has ended, and
// false, with a failure, only at the deadline.
bool wait_for_progress_or_end(ProgramRun& run, int lines, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (progress_lines(run.output()) < lines && run.running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "no " << lines << " progress lines came, nor the end\n" << run.output();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

unsigned expect_parts_play_whole(const std::string& folder, const std::string& title, bool finished) {
    auto part_path = [&](int part) {
        char number[16];
        std::snprintf(number, sizeof number, ".%02d.avi", part);
        return folder + "/" + title + number;
    };
    if (!std::filesystem::exists(part_path(1))) ADD_FAILURE() << "no part in " << folder;
    unsigned total = 0;
    for (int part = 1; std::filesystem::exists(part_path(part)); ++part) {
        const std::string path = part_path(part);
        SCOPED_TRACE(path);
        // Only the last part of an unfinished run may be cut off; every earlier part must read as
        // finished.
        const bool cut_off = !finished && !std::filesystem::exists(part_path(part + 1));
        try {
            const avi_test::AviFile f =
                avi_test::read_avi(path, cut_off ? avi_test::Ending::CutOff : avi_test::Ending::Finished);
            // Frames are counted as 00db chunks, and that count must match the header's total, the
            // first stream's length and what ffprobe counts.
            const size_t frames = f.chunks("00db").size();
            EXPECT_EQ(f.total_frames(), frames);
            // Only a part cut off as it started (a kill at a split) holds
            // no frame: its headers, and no stream yet.
            if (frames == 0 && cut_off) continue;
            EXPECT_GT(frames, 0u) << "a part without a frame";
            EXPECT_EQ(f.streams.at(0).length(), frames);
            EXPECT_EQ(avi_test::ffprobe_frames(path), static_cast<int>(frames));
            total += static_cast<unsigned>(frames);
        } catch (const std::exception& e) {
            // A part that cannot be read becomes a failure, and the loop still checks the parts
            // after it.
            ADD_FAILURE() << e.what();
        }
    }
    // The sum of the frames of every part that was read.
    return total;
}

RecordedFrame frame_at(const Recording& recording, double seconds, const std::string& png) {
    RecordedFrame frame{seconds, {}};
    double start = 0.0;
    // Walks the parts while adding up their durations, and picks the first part whose end lies
    // past `seconds`. A time past the end leaves rgb empty.
    for (size_t i = 0; i < recording.parts.size(); ++i) {
        if (seconds < start + recording.durations[i]) {
            // std::to_string gives six decimals: 12 s into parts of 10 s and 10 s seeks to
            // 2.000000 in the second part.
            std::string at = std::to_string(seconds - start);
            const std::string& part = recording.parts[i];
            run_command("ffmpeg -v error -y -ss " + at + " -i " + shell_quoted(part) + " -frames:v 1 " +
                        shell_quoted(png));
            // Decodes the same frame again as rgb24, three bytes per pixel, for the pixel checks.
            CommandResult raw = run_command("ffmpeg -v error -ss " + at + " -i " + shell_quoted(part) +
                                            " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
            frame.rgb.assign(raw.output.begin(), raw.output.end());
            return frame;
        }
        start += recording.durations[i];
    }
    return frame;
}

double lit_share(const std::vector<unsigned char>& rgb) {
    size_t lit = 0;
    // A pixel counts as lit when any of its channels is above 64. Trailing bytes that do not make
    // a whole pixel are ignored.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] > 64 || rgb[i + 1] > 64 || rgb[i + 2] > 64) ++lit;
    // Divides by the number of whole pixels; an empty buffer gives 0.
    return rgb.empty() ? 0.0 : static_cast<double>(lit) / static_cast<double>(rgb.size() / 3);
}

double mean_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    double sum = 0;
    // Compares only up to the shorter length but divides by a.size(), so bytes of a beyond b add
    // nothing yet still count in the mean.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return a.empty() ? 0.0 : sum / static_cast<double>(a.size());
}

void expect_frames_differ(const std::vector<RecordedFrame>& frames, const std::vector<std::string>& labels,
                          double min_difference) {
    // ASSERT_EQ ends the function on a mismatch. Each pair is compared once, so three frames give
    // three pairs.
    ASSERT_EQ(frames.size(), labels.size());
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j)
            EXPECT_GT(mean_difference(frames[i].rgb, frames[j].rgb), min_difference)
                << labels[i] << " and " << labels[j] << " look alike";
}

namespace {

// Reads the archive, lets `change` edit its entries, writes it to `folder`.
template <typename Change>
void repack(const std::string& archive, const std::string& folder, Change change) {
    // Resetting before and after keeps the global DataFile state from leaking into or out of this
    // call. Read mode must be set before reading, and write mode before writing.
    DataFile::reset();
    DataFile::set_mode(DataFileMode::Read);
    DataFile::read_archive(archive);
    change(DataFile::entries());
    DataFile::set_mode(DataFileMode::Write);
    DataFile::write_archive(folder + "/data.tlx");
    DataFile::remove_temp_files();
    DataFile::reset();
}

}  // namespace

void write_archive_without(const std::string& archive, const std::string& name, const std::string& folder) {
    // Removes only the first entry with that name, releasing its data with free before erasing it.
    repack(archive, folder, [&](std::vector<std::unique_ptr<DataFileEntry>>& entries) {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if ((*it)->name == name) {
                std::free((*it)->data);
                entries.erase(it);
                return;
            }
        ADD_FAILURE() << name << " is not in the archive";
    });
}

void write_archive_replacing(const std::string& archive, const std::string& name, const std::vector<uint8_t>& bytes,
                             const std::string& folder) {
    // Delegates to the list form with one replacement.
    write_archive_replacing(archive, {{name, bytes}}, folder);
}

void write_archive_replacing(const std::string& archive,
                             const std::vector<std::pair<std::string, std::vector<uint8_t>>>& replacements,
                             const std::string& folder) {
    repack(archive, folder, [&](std::vector<std::unique_ptr<DataFileEntry>>& entries) {
        // Each replacement is looked up by name. A missing name becomes a failure while the others
        // are still applied, and a later duplicate overwrites an earlier one.
        for (const auto& [name, bytes] : replacements) {
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&](const std::unique_ptr<DataFileEntry>& e) { return e->name == name; });
            if (entry == entries.end()) {
                ADD_FAILURE() << name << " is not in the archive";
                continue;
            }
            // The new buffer is one byte longer and ends in a zero that size counts: 3 bytes give
            // a size of 4.
            std::free((*entry)->data);
            (*entry)->data = static_cast<char*>(std::malloc(bytes.size() + 1));
            std::memcpy((*entry)->data, bytes.data(), bytes.size());
            (*entry)->data[bytes.size()] = 0;
            (*entry)->size = static_cast<int32_t>(bytes.size() + 1);
        }
    });
}

Window wait_for_error_box(const VirtualDisplay& display, ProgramRun& run, double seconds,
                          const std::string& shot_file, const std::string& title_start) {
    // One deadline covers both finding the box and getting a full screenshot of it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Window box;
    // The search also stops when the run ends, which leaves the box empty.
    while (box.id.empty() && run.running() && std::chrono::steady_clock::now() < deadline) {
        for (const Window& window : visible_windows(display))
            if (window.title.rfind(title_start, 0) == 0) box = window;
        if (box.id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (box.id.empty()) return box;

    // A box with a face, its text and an OK button: several colours.
    Geometry where = geometry_of(display, box.id);
    // Retakes screenshots until one has the display's full width and at least 4 colours inside the
    // box, or until the deadline. The expectations below judge the last shot.
    Screenshot shot = take_screenshot(display, shot_file);
    while (std::chrono::steady_clock::now() < deadline &&
           (shot.width != VirtualDisplay::kWidth || shot.colours_in(where) < 4))
        shot = take_screenshot(display, shot_file);
    EXPECT_GT(where.width, 100) << box.title;
    EXPECT_GT(where.height, 50) << box.title;
    EXPECT_GE(shot.colours_in(where), 4) << box.title;
    // The run waits for the answer.
    EXPECT_EQ(run.wait(0.2), -1) << run.output();
    return box;
}

std::string answer_error_box(const VirtualDisplay& display, ProgramRun& run, double seconds,
                             const std::string& shot_file, const std::string& title_start) {
    const Window box = wait_for_error_box(display, run, seconds, shot_file, title_start);
    // With no box, no keys are pressed and the empty title is returned.
    if (!box.id.empty()) press_keys(display, box.id, "Return");
    return box.title;
}

int fatal_lines_with(const std::string& output, const std::string& message) {
    const std::string opening = "ERROR: ";
    // The timestamp's width is the length of a sample timestamp: 23 characters.
    const size_t timestamp = std::strlen("2014-03-07 09:05:02:047");
    int count = 0;
    for (size_t at = output.find(opening); at != std::string::npos; at = output.find(opening, at + 1)) {
        // Only an "ERROR: " at the start of the output or of a line counts.
        if (at > 0 && output[at - 1] != '\n') continue;
        const size_t text = at + opening.size() + timestamp + 1;
        // The message must start 31 characters after the opening (7 + 23 + 1), right after a
        // space; the bool adds 0 or 1.
        count += text <= output.size() && output[text - 1] == ' ' && output.compare(text, message.size(), message) == 0;
    }
    return count;
}

std::string sanitizer_build() {
    const char* build = std::getenv("ZEMBLA_LEAK_CHECK_BUILD");
    // Empty when the variable is unset.
    return build ? build : "";
}

std::vector<std::pair<std::string, std::string>> leak_check_environment() {
    // The leak checker's exit code is set to kLeakStatus so that a leak gives a status of its own,
    // and its suppressions come from tools/lsan.supp.
    return {{"ASAN_OPTIONS", "detect_leaks=1"},
            {"LSAN_OPTIONS", "exitcode=" + std::to_string(kLeakStatus) + ":suppressions=" + source_path("tools/lsan.supp")},
            {"UBSAN_OPTIONS", "print_stacktrace=1"}};
}

::testing::AssertionResult ended_clean(int status, const std::string& output) {
    // "ERROR: " opens the leak checker's and the address checker's reports
    // and the program's fatal line alike.
    if (status == 0 && output.find("ERROR: ") == std::string::npos && output.find("runtime error") == std::string::npos)
        return ::testing::AssertionSuccess();
    // The failure carries the status and the whole output.
    return ::testing::AssertionFailure() << "status " << status << "\n" << output;
}

bool answer_sanitized_dialog(const VirtualDisplay& display, ProgramRun& run, const std::string& title,
                             const std::string& keys, const std::string& shot_file) {
    // Waits up to 120 s for the dialog, twice the wait in start_show.
    const std::string dialog = wait_for_window(display, title, is_dialog, 120);
    if (dialog.empty()) {
        ADD_FAILURE() << "no setup dialog \"" << title << "\"\n" << run.output();
        return false;
    }
    // The screenshot is taken before the keys are pressed, so it shows the dialog unanswered.
    screenshot_of_dialog(display, geometry_of(display, dialog), shot_file, 120);
    press_keys(display, dialog, keys);
    return true;
}

}  // namespace test_support
