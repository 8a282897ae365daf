#include "util/avi/aviwriter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/avifile.h"
#include "platform/console.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "system/fatal.h"

namespace {

constexpr uint16_t wave_format_pcm = 1;
constexpr int codec_uncompressed = 0;
constexpr int codec_ask_user = -1;
constexpr int codec_dib = static_cast<int>(platform::make_fourcc("DIB "));
constexpr size_t max_base_name = 259;
constexpr float max_fps = 400000.0f;
// Frame sides must fit the 16-bit frame rectangle of a stream header.
constexpr int max_frame_side = 32767;

// Writers that exist, so that a fatal error can finish their open parts.
// The set and its lock are never destroyed: a writer owned by a static
// object unregisters during exit, possibly after function-local statics of
// this file would have been torn down.
std::mutex& live_writers_lock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::set<AVIWriter*>& live_writers() {
    static std::set<AVIWriter*>* writers = new std::set<AVIWriter*>;
    return *writers;
}

// Runs inside a fatal error's ending and at the process's exit, holding the
// lock that a writer's destructor takes: closing only reports a part it
// could not finish whole (a console line) and never ends the run, which
// would run the destructors of static writers under this lock. A process
// forked from the one recording (a message box's) shares its files and
// leaves them alone.
void finish_live_writers() {
    std::lock_guard<std::mutex> guard(live_writers_lock());
    for (AVIWriter* writer : live_writers())
        if (writer->recording_process() == getpid()) writer->close();
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The 18 bytes of a WAVEFORMATEX record, the audio stream's format.
std::vector<uint8_t> wave_format_bytes(const WaveFormat& f) {
    std::vector<uint8_t> out;
    put16(out, f.format_tag);
    put16(out, f.channels);
    put32(out, f.samples_per_sec);
    put32(out, f.avg_bytes_per_sec);
    put16(out, f.block_align);
    put16(out, f.bits_per_sample);
    put16(out, f.extra_size);
    return out;
}

// The video stream header. The frame size is 0 until the first frame sets
// the format, before any chunk brings the part's headers up to date: every
// header written carries the size of the frames in the part.
platform::AviStreamInfo video_stream_info(int codec, float fps, int width, int height,
                                          size_t image_size) {
    platform::AviStreamInfo video;
    video.type = platform::make_fourcc("vids");
    video.handler = static_cast<uint32_t>(codec);
    video.scale = 10000;
    video.rate = static_cast<uint32_t>(fps * 10000.0f + 0.5f);
    video.suggested_buffer_size = static_cast<uint32_t>(image_size);
    video.frame_width = static_cast<uint16_t>(width);
    video.frame_height = static_cast<uint16_t>(height);
    video.name = "Video";
    return video;
}

// The part number of `file` when it is named as part of a recording named
// `stem` ("stem.01.avi"); 0 otherwise.
int part_number_of(const std::string& file, const std::string& stem) {
    const std::string head = stem + ".", tail = ".avi";
    if (file.size() <= head.size() + tail.size() || file.compare(0, head.size(), head) != 0 ||
        file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string digits = file.substr(head.size(), file.size() - head.size() - tail.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int part = std::stoi(digits);
    return part > 0 && AVIWriter::part_name(stem, part) == file ? part : 0;
}

// "YYYY-MM-DD HH-MM-SS": a time that can be part of a file name.
std::string file_name_time(const platform::LocalTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d-%02d-%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

// The parts of a recording named `base` in its folder ("base.01.avi", ...),
// by part number, and the newest of them.
struct Parts {
    std::vector<std::pair<int, std::string>> names;  // number, file name
    std::filesystem::path newest;
    std::string error;  // the folder and why it could not be read whole
};

Parts parts_in_folder(const std::string& base) {
    namespace fs = std::filesystem;
    const fs::path base_path(base);
    const fs::path folder = base_path.parent_path();
    const std::string stem = base_path.filename().string();
    Parts parts;
    std::error_code ec, entry_ec;
    fs::file_time_type newest = fs::file_time_type::min();
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const int part = part_number_of(name, stem);
        if (part == 0 || it->is_directory(entry_ec)) continue;
        parts.names.emplace_back(part, name);
        const fs::file_time_type written = it->last_write_time(entry_ec);
        if (!entry_ec && written >= newest) {
            newest = written;
            parts.newest = it->path();
        }
    }
    if (ec) parts.error = (folder.empty() ? std::string(".") : folder.string()) + ": " + ec.message();
    std::sort(parts.names.begin(), parts.names.end());
    return parts;
}

// Moves every part of an earlier recording under the names of a recording
// named `base` into a new folder beside them, named for when they were last
// written ("base 2024-05-01 12-30-05", then " (2)", ... when taken), and
// says so on the console. Moved whole or not at all: "" when done (or when
// there is nothing to move), otherwise the file and the system's reason.
// Only under the recording's lock: without it, they may be the parts of a
// recording still being written.
std::string move_earlier_parts_aside(const std::string& base) {
    namespace fs = std::filesystem;
    const fs::path base_path(base);
    const fs::path folder = base_path.parent_path();
    const std::string stem = base_path.filename().string();
    std::error_code ec;
    const Parts found = parts_in_folder(base);
    const std::vector<std::pair<int, std::string>>& parts = found.names;
    // A folder that cannot be read holds no parts; creating the new part
    // says what is wrong with it. One that fails half-way may hold more.
    if (parts.empty()) return "";
    if (!found.error.empty()) return found.error;

    platform::LocalTime when = platform::local_time_now();
    if (!found.newest.empty()) platform::modification_time(found.newest.string(), &when);
    const std::string aside_name = stem + " " + file_name_time(when);
    fs::path aside;
    // A name taken, by a folder or by anything else, is passed over.
    for (int n = 1;; ++n) {
        aside = folder / (n == 1 ? aside_name : aside_name + " (" + std::to_string(n) + ")");
        if (fs::create_directory(aside, ec)) break;
        if (ec == std::errc::file_exists) ec.clear();
        if (ec || n == 1000) return aside.string() + ": " + (ec ? ec.message() : "File exists");
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        fs::rename(folder / parts[i].second, aside / parts[i].second, ec);
        if (!ec) continue;
        const std::string reason = (folder / parts[i].second).string() + ": " + ec.message();
        // Put back what was moved: the earlier recording stays whole.
        while (i-- > 0) fs::rename(aside / parts[i].second, folder / parts[i].second, ec);
        fs::remove(aside, ec);
        return reason;
    }
    if (parts.size() == 1)
        LOG_INFO("Moved an earlier recording's part " << parts[0].second << " into \"" << aside.string()
                                                      << "\"\n");
    else
        LOG_INFO("Moved an earlier recording's " << parts.size() << " parts (" << parts.front().second << " to "
                                                 << parts.back().second << ") into \"" << aside.string()
                                                 << "\"\n");
    return "";
}

// The lock that one recording of a title holds in its folder while it runs
// (".title.avi.lock", beside the parts).
std::string lock_file_name(const std::string& base) {
    const std::filesystem::path base_path(base);
    return (base_path.parent_path() / ("." + base_path.filename().string() + ".avi.lock")).string();
}

// "another recording of <title> is being written in <folder>", the folder
// as an absolute path: the console of a run says nothing else of where.
std::string another_recording_is_live(const std::string& base) {
    const std::filesystem::path base_path(base);
    std::error_code ec;
    std::filesystem::path folder =
        std::filesystem::absolute(base_path.parent_path().empty() ? "." : base_path.parent_path(), ec)
            .lexically_normal();
    if (!folder.has_filename() && folder != folder.root_path()) folder = folder.parent_path();  // "/run/."
    return "another recording of " + base_path.filename().string() + " is being written in " + folder.string();
}

}  // namespace

struct AVIWriter::State {
    std::recursive_mutex lock;
    platform::AviFile file;
    // Held from open to close: a second recording of the title in the folder
    // would move this one's parts aside as an earlier take, and split over
    // its names.
    platform::FileLock recording_lock;
    pid_t process = 0;  // the process that opened the recording
    int video_stream = -1;  // -1: absent
    int audio_stream = -1;
    WaveFormat audio_format;
    std::string base_name;
    int part = 1;
    int codec = codec_uncompressed;
    int quality = 0;
    uint64_t bytes_written = 0;  // to the current part
    bool open = false;           // the current part has its video stream
    bool format_set = false;     // the video stream has its frame format
    uint64_t split_limit = default_split_limit;
    bool failure_logged = false;  // the system's reason for a failed write, once
    std::string open_error;       // why the last part could not be created
    std::string write_error;      // why the first failed write since open failed
};

AVIWriter::AVIWriter() : state(std::make_unique<State>()) {
    std::lock_guard<std::mutex> guard(live_writers_lock());
    live_writers().insert(this);
}

AVIWriter::~AVIWriter() {
    {
        std::lock_guard<std::mutex> guard(live_writers_lock());
        live_writers().erase(this);
    }
    close();
}

const std::string& AVIWriter::open_error() const { return state->open_error; }

const std::string& AVIWriter::write_error() const { return state->write_error; }

bool AVIWriter::fail_write(const std::string& reason) {
    State& s = *state;
    if (s.write_error.empty()) s.write_error = part_name(s.base_name, s.part) + ": " + reason;
    return false;
}

std::string AVIWriter::base_name(const std::string& name) {
    std::string base = name.substr(0, max_base_name);
    for (size_t i = base.size(); i-- > 0;) {
        if (base[i] == '/' || base[i] == '\\') break;
        if (base[i] == '.') {
            base.resize(i);
            break;
        }
    }
    return base;
}

std::string AVIWriter::part_name(const std::string& base, int part) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", part);
    return base + "." + number + ".avi";
}

std::string AVIWriter::current_file() const {
    std::lock_guard<std::recursive_mutex> guard(state->lock);
    return state->base_name.empty() ? std::string() : part_name(state->base_name, state->part);
}

size_t AVIWriter::frame_stride(int width) {
    return width > 0 ? (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3) : 0;
}

size_t AVIWriter::frame_bytes() const {
    return height > 0 ? frame_stride(width) * static_cast<size_t>(height) : 0;
}

void AVIWriter::set_split_limit(uint64_t bytes) {
    std::lock_guard<std::recursive_mutex> guard(state->lock);
    state->split_limit = bytes;
}

bool AVIWriter::open(const char* name, float fps_value, int codec, int quality) {
    std::lock_guard<std::recursive_mutex> guard(state->lock);
    close();
    width = height = frame_index = audio_position = 0;
    fps = fps_value;
    // The stream rate, fps x 10000, must fit its 32-bit header field.
    state->open_error.clear();
    state->write_error.clear();
    if (!name || !(fps > 0.0f && fps <= max_fps)) return false;
    state->base_name = base_name(name);
    state->part = 1;
    state->codec = codec;
    state->quality = quality;
    state->open = state->format_set = false;
    bool locked = true;
    switch (state->recording_lock.take(lock_file_name(state->base_name))) {
        case platform::FileLock::Taking::Taken:
            break;
        case platform::FileLock::Taking::HeldByAnother:
            state->open_error = another_recording_is_live(state->base_name);
            return false;
        case platform::FileLock::Taking::NotARegularFile:
            // A link there could lead the lock file anywhere, a FIFO would
            // hold the run: whatever it is, it stays, and is named.
            state->open_error = lock_file_name(state->base_name) + ": " + state->recording_lock.error();
            return false;
        case platform::FileLock::Taking::CannotLock: {
            // Without the lock, parts under these names may be those of a
            // recording still being written (loading, or between frames),
            // which moving them aside would take from under it: they stay
            // where they are, and this recording is refused. Two that start
            // at once cannot both create the first part: parts are only
            // ever created new.
            const std::string lock = lock_file_name(state->base_name);
            const Parts found = parts_in_folder(state->base_name);
            if (!found.names.empty()) {
                const std::filesystem::path part =
                    std::filesystem::path(state->base_name).parent_path() / found.names.front().second;
                state->open_error = part.string() + ": another recording's part, left where it is: the file " +
                                    "system cannot lock " + lock + " (" + state->recording_lock.error() +
                                    "), so that recording may still be writing it; move or remove it to record";
                return false;
            }
            LOG_INFO("Recording without a lock: the file system cannot lock "
                     << lock << " (" << state->recording_lock.error() << "), so a recording of "
                     << std::filesystem::path(state->base_name).filename().string()
                     << " that finds this one's parts in its folder is refused rather than moving them aside\n");
            locked = false;
            break;
        }
        case platform::FileLock::Taking::Failed:
            // What keeps the lock from the folder (it is missing, or not
            // writable) keeps the first part from it too: named for that.
            state->open_error = part_name(state->base_name, 1) + ": " + state->recording_lock.error();
            return false;
    }
    state->process = getpid();
    if (locked) state->open_error = move_earlier_parts_aside(state->base_name);
    if (!state->open_error.empty()) {
        state->recording_lock.release();
        return false;
    }

    // A run that ends without closing the recording, by a fatal error or
    // any exit (Escape while loading), still finishes its part, or leaves
    // none without a frame.
    static std::once_flag hooks_registered;
    std::call_once(hooks_registered, [] {
        fatal::add_exit_hook(finish_live_writers);
        std::atexit(finish_live_writers);
    });
    if (open_part()) return true;
    state->recording_lock.release();
    return false;
}

pid_t AVIWriter::recording_process() const { return state->process; }

bool AVIWriter::open_part() {
    State& s = *state;
    s.bytes_written = 0;
    s.failure_logged = false;
    // Uncompressed frames are all we write, so the question which codec to
    // use is answered with that, and later parts keep the answer.
    if (s.codec == codec_uncompressed || s.codec == codec_ask_user) s.codec = codec_dib;
    if (s.codec != codec_dib) return false;
    const std::string name = part_name(s.base_name, s.part);
    if (!s.file.create(name)) {
        s.open_error = name + ": " + s.file.error();
        return false;
    }

    s.video_stream = s.file.create_stream(video_stream_info(s.codec, fps, 0, 0, 0));
    s.open = s.video_stream >= 0;
    return s.open;
}

bool AVIWriter::set_frame_format() {
    State& s = *state;
    if (width <= 0 || height <= 0 || width > max_frame_side || height > max_frame_side)
        return false;
    const uint32_t image_size = static_cast<uint32_t>(frame_bytes());


    // BITMAPINFOHEADER: a positive height means bottom-up rows.
    std::vector<uint8_t> bitmap;
    put32(bitmap, 40);
    put32(bitmap, static_cast<uint32_t>(width));
    put32(bitmap, static_cast<uint32_t>(height));
    put16(bitmap, 1);   // planes
    put16(bitmap, 24);  // bits per pixel
    put32(bitmap, 0);   // BI_RGB
    put32(bitmap, image_size);
    for (int i = 0; i < 4; ++i) put32(bitmap, 0);

    return s.file.set_stream_info(s.video_stream,
                                  video_stream_info(s.codec, fps, width, height, image_size)) &&
           s.file.set_format(s.video_stream, bitmap);
}

bool AVIWriter::create_audio_stream() {
    State& s = *state;
    const WaveFormat& f = s.audio_format;
    const bool valid = f.format_tag == wave_format_pcm && f.channels > 0 &&
                       f.bits_per_sample > 0 && f.bits_per_sample % 8 == 0 &&
                       f.block_align == f.channels * f.bits_per_sample / 8 &&
                       f.samples_per_sec > 0;

    platform::AviStreamInfo audio;
    audio.type = platform::make_fourcc("auds");
    audio.scale = 1;
    audio.rate = f.samples_per_sec;
    audio.suggested_buffer_size = f.avg_bytes_per_sec;
    audio.sample_size = f.block_align;
    audio.name = "Audio";

    if (valid && s.open) {
        int stream = s.file.create_stream(audio);
        if (s.file.set_format(stream, wave_format_bytes(f))) {
            s.audio_stream = stream;
            audio_position = 0;
            block_size = f.block_align;
            return true;
        }
    }
    release_streams();
    return false;
}

void AVIWriter::set_size(int w, int h) {
    std::lock_guard<std::recursive_mutex> guard(state->lock);
    if (state->format_set) return;
    width = w;
    height = h;
}

void AVIWriter::set_audio_format(const WaveFormat& format) {
    std::lock_guard<std::recursive_mutex> guard(state->lock);
    state->audio_format = format;
}

bool AVIWriter::write_video_frame(const void* frame) {
    std::lock_guard<std::recursive_mutex> guard(state->lock);
    State& s = *state;
    if (!frame) return fail_write("no frame to write");
    if (frame_index == 0 && !s.format_set) {
        if (width <= 0 || height <= 0) return fail_write("no frame size");
        if (!set_frame_format()) {
            release_streams();
            return fail_write("frames of " + std::to_string(width) + "x" + std::to_string(height) +
                              " cannot be recorded");
        }
        s.format_set = true;
        frame_index = 0;
    }
    if (!s.format_set || !s.open) return fail_write("the recording has stopped");

    if (s.bytes_written >= s.split_limit) {
        const bool had_audio = s.audio_stream >= 0;
        // A part that could not be finished whole ends the recording: the
        // next one would follow a gap.
        if (!release_streams()) return false;
        ++s.part;
        if (!open_part())
            return fail_write(s.file.error().empty() ? "the part could not be started" : s.file.error());
        if (!set_frame_format()) {
            release_streams();
            return fail_write("the part could not be started");
        }
        frame_index = 0;
        if (had_audio && !create_audio_stream()) return fail_write("the sound's format cannot be recorded");
    }

    const size_t written = s.file.write(s.video_stream, frame, frame_bytes(), 1);
    s.bytes_written += written;
    ++frame_index;
    if (written == 0) return write_failed();
    return true;
}

bool AVIWriter::write_audio(const void* data, int count) {
    std::lock_guard<std::recursive_mutex> guard(state->lock);
    State& s = *state;
    if (s.audio_stream < 0 && !create_audio_stream()) return fail_write("the sound's format cannot be recorded");
    if (count <= 0 || !data) return fail_write("no sound to write");
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(block_size);
    const size_t written = s.file.write(s.audio_stream, data, bytes, static_cast<uint32_t>(count));
    audio_position += count;
    s.bytes_written += written;
    if (written == 0) return write_failed();
    return true;
}

bool AVIWriter::write_failed() {
    State& s = *state;
    // Without a reason of the system's, the chunk would have taken the part
    // past what its 32-bit sizes can say.
    if (s.file.error().empty()) return fail_write("the part has no room left within 4 GiB");
    // A part another process took away plays wherever it went, if anywhere:
    // the reason alone says what happened.
    if (!s.failure_logged && !s.file.lost()) {
        s.failure_logged = true;
        LOG_INFO("Failed to write " << part_name(s.base_name, s.part) << ": " << s.file.error() << "; the "
                                    << s.file.length(s.video_stream) << " frames written so far stay playable\n");
    }
    return fail_write(s.file.error());
}

bool AVIWriter::close() {
    std::lock_guard<std::recursive_mutex> guard(state->lock);
    const bool whole = release_streams();
    state->recording_lock.release();
    return whole;
}

bool AVIWriter::release_streams() {
    State& s = *state;
    if (!s.open) return true;
    const int video_stream = s.video_stream;
    s.video_stream = s.audio_stream = -1;
    s.open = false;
    if (s.file.length(video_stream) == 0) {
        s.file.discard();
        return true;
    }
    // A write that failed has said why already, and how many frames the
    // part plays: a close that finishes it with its index keeps them all.
    // A close that does not says what the part plays now, after such a
    // write too.
    const bool write_failed_before = !s.file.error().empty();
    const platform::AviFile::Closed closed = s.file.close();
    if (closed == platform::AviFile::Closed::Indexed) return !write_failed_before;
    const std::string part = part_name(s.base_name, s.part);
    const std::string reason =
        s.file.close_error().empty() ? "the file could not be finished" : s.file.close_error();
    switch (closed) {
        case platform::AviFile::Closed::LastChunksLeftOut:
            LOG_INFO("Failed to write the index of " << part << ": " << reason
                                                     << "; its last chunks were left out, so it plays with "
                                                     << s.file.length(video_stream) << " frames\n");
            break;
        case platform::AviFile::Closed::WithoutIndex:
            LOG_INFO("Failed to write the index of " << part << ": " << reason << "; it plays without its index, with "
                                                     << s.file.length(video_stream) << " frames\n");
            break;
        case platform::AviFile::Closed::Indexed:
        case platform::AviFile::Closed::Unfinished:
            platform::console::write("AVIWriter: Exception in cleanup: " + part + ": " + reason + "\n");
            break;
    }
    return fail_write(reason);
}
