#include "util/music/sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/stop_signals.h"
#include "system/fatal.h"
#include "util/data/data.h"
#include "util/music/syncsaver.h"

const char* const SyncDevice::kUnfinishedMark = ".unfinished-";

namespace {

constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kUniqueLength = 6;

std::atomic<int> unfinished_files_now{0};

SyncFileCalls& file_calls() {
    static SyncFileCalls calls = {::write, ::fsync};
    return calls;
}

// Six letters or digits, others at each call: an unfinished file's own.
std::string unique_characters() {
    static std::minstd_rand random(static_cast<std::minstd_rand::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ (static_cast<long long>(getpid()) << 16)));
    std::string text(kUniqueLength, ' ');
    for (char& c : text) c = kNameCharacters[random() % (sizeof kNameCharacters - 1)];
    return text;
}

// Writes all of `bytes`; false when a write fails.
bool write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = file_calls().write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void* stdio_open(const char* path, const char* mode) { return std::fopen(path, mode); }

size_t stdio_read(void* destination, size_t size, size_t count, void* handle) {
    return std::fread(destination, size, count, static_cast<FILE*>(handle));
}

int stdio_close(void* handle) { return std::fclose(static_cast<FILE*>(handle)); }

}  // namespace

std::unique_ptr<SyncDevice> SyncDevice::create(const std::string& base, int client_mode) {
    std::unique_ptr<SyncDevice> device(new SyncDevice);  // not make_unique: the constructor is private
    device->base = base;
    device->io = {stdio_open, stdio_read, stdio_close};
    device->client_mode = client_mode;
    return device;
}

void SyncDevice::set_io_callbacks(const SyncIoCallbacks& callbacks) { io = callbacks; }

int SyncDevice::find_track(const std::string& name) const {
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i]->name == name) return static_cast<int>(i);
    return -1;
}

SyncTrack* SyncDevice::open_track(const std::string& name, float default_value) {
    int index = find_track(name);
    if (index >= 0) return tracks[index].get();

    tracks.push_back(std::make_unique<SyncTrack>());
    SyncTrack* track = tracks.back().get();
    track->name = name;
    track->default_value = default_value;
    if (fetch_track(*track) != 0) return nullptr;
    // A keyless track reads its default however it came to be keyless. In
    // player mode a key fixes that for good; the editor's tracks get none,
    // so that they hold only the editor's keys: a key of the client's own
    // would outlast a reconnection or the deletion of the last key in one
    // case and not in the other, and would be written into the files.
    if (!client_mode && track->keys.empty()) track->set_key({0, default_value, SyncKeyType::Step});
    return track;
}

int SyncDevice::fetch_track(SyncTrack& track) {
    return client_mode ? request_track(track) : fetch_track_file(track);
}

int SyncDevice::fetch_track_file(SyncTrack& track) {
    std::string path = track_path(base, track.name);
    void* handle = io.open(path.c_str(), "rb");
    if (!handle) return -1;

    // Read with element size 1, so that both kinds of callbacks count bytes.
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (;;) {
        size_t n = io.read(chunk, 1, sizeof chunk, handle);
        if (n == 0 || n > sizeof chunk) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    io.close(handle);

    if (bytes.empty()) return -1;
    std::string error;
    if (!SyncTrackFile::decode(bytes.data(), bytes.size(), &track, &error))
        FATAL_ERROR("Corrupt track file " << path << ": " << error);
    return 0;
}

std::string SyncDevice::track_path(const std::string& base, const std::string& name) {
    return base + "_" + name + ".track";
}

int SyncDevice::save_all() {
    if (!client_mode) return 0;
    wait_for_editor_saves(WaitingSave::Dropped);
    make_base_dirs(base);
    return save_track_files(files_to_save());
}

void SyncDevice::start_save_all() {
    if (!client_mode) return;
    if (!saver_) saver_ = std::make_unique<SyncSaver>();
    saver_->save({base, files_to_save()});
}

void SyncDevice::wait_for_editor_saves(WaitingSave waiting) {
    if (!saver_) return;
    // Where a test sees the run wait for a save under way; nothing happens
    // here in the program.
    if (saver_->busy()) platform::stop_signals::pause_point("editor's save wait");
    saver_->wait(waiting);
}

const std::atomic<int>& SyncDevice::unfinished_files() { return unfinished_files_now; }

std::vector<SyncDevice::FileToSave> SyncDevice::files_to_save() const {
    std::vector<FileToSave> files;
    files.reserve(tracks.size());
    for (const auto& track : tracks) files.push_back({track_path(base, track->name), SyncTrackFile::encode(track->keys)});
    return files;
}

int SyncDevice::save_track_files(const std::vector<FileToSave>& files) {
    for (const FileToSave& file : files)
        if (save_track_file(file.path, file.bytes) != 0) return -1;
    return 0;
}

int SyncDevice::save_track_file(const SyncTrack& track, const std::string& path) {
    return save_track_file(path, SyncTrackFile::encode(track.keys));
}

int SyncDevice::save_track_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return -1;

    // The folder is held open, so that the unfinished file is renamed in the
    // folder it was made in: the file goes whole into one folder, even when
    // a build swaps another track folder in meanwhile. One that a build
    // removed before the file was made is looked up again.
    int dir = -1, file = -1;
    std::string unfinished;
    // Where a test holds the save before it made its unfinished file;
    // nothing happens here in the program.
    platform::stop_signals::pause_point("track file create");
    for (int attempt = 0; attempt < 100 && file < 0; ++attempt) {
        if (dir < 0) dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return -1;
        unfinished = name + kUnfinishedMark + unique_characters();
        file = ::openat(dir, unfinished.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0 || errno == EEXIST) continue;
        const int error = errno;
        ::close(dir);
        dir = -1;
        if (error != ENOENT) return -1;
    }
    if (file < 0) {
        if (dir >= 0) ::close(dir);
        return -1;
    }
    ++unfinished_files_now;
    bool ok = write_all(file, bytes);
    // Where a test holds the save (a disk that stopped answering); nothing
    // happens here in the program.
    platform::stop_signals::pause_point("track file write");
    // On the disk before it takes the old file's place: a power cut then
    // leaves the old bytes or the new.
    ok = ok && file_calls().sync(file) == 0;
    ok = ::close(file) == 0 && ok;
    ok = ok && ::renameat(dir, unfinished.c_str(), dir, name.c_str()) == 0;
    if (!ok) ::unlinkat(dir, unfinished.c_str(), 0);
    --unfinished_files_now;
    ::close(dir);
    return ok ? 0 : -1;
}

std::string SyncDevice::track_file_of_unfinished(const std::string& file_name) {
    const size_t mark = file_name.rfind(kUnfinishedMark);
    const size_t unique = mark + std::strlen(kUnfinishedMark);
    if (mark == std::string::npos || mark == 0 || file_name.size() != unique + kUniqueLength ||
        file_name.find_first_not_of(kNameCharacters, unique) != std::string::npos)
        return "";
    return file_name.substr(0, mark);
}

void SyncDevice::set_file_calls(const SyncFileCalls& calls) {
    file_calls() = {calls.write ? calls.write : ::write, calls.sync ? calls.sync : ::fsync};
}

int SyncDevice::make_base_dirs(const std::string& base) {
    namespace fs = std::filesystem;
    size_t from = !base.empty() && base[0] == '/' ? 1 : 0;
    for (size_t slash = base.find('/', from); slash != std::string::npos;
         slash = base.find('/', slash + 1)) {
        fs::path folder = base.substr(0, slash);
        std::error_code ec;
        fs::file_status status = fs::status(folder, ec);
        if (fs::exists(status)) {
            if (!fs::is_directory(status)) return -1;
        } else if (!fs::create_directory(folder, ec) || ec) {
            return -1;
        }
    }
    return 0;
}

void SyncDevice::free_tracks() { tracks.clear(); }

void* archive_io_open(const char* path, const char* mode) {
    int32_t length = 0;
    char* data = DataFile::load(path, mode, &length, false, false);
    if (!data || length <= 0) {
        std::free(data);
        return nullptr;
    }
    auto reader = std::make_unique<ArchiveReader>();
    reader->data = data;
    reader->size = length;
    // The handle owns the reader until archive_io_close takes it back.
    return reader.release();
}

size_t archive_io_read(void* destination, size_t size, size_t count, void* handle) {
    auto* reader = static_cast<ArchiveReader*>(handle);
    size_t left = static_cast<size_t>(reader->size - reader->position);
    size_t n = size != 0 && count > left / size ? left : size * count;
    if (n > left) n = left;
    if (n == 0) return 0;
    std::memcpy(destination, reader->data + reader->position, n);
    reader->position += static_cast<int32_t>(n);
    return n;
}

int archive_io_close(void* handle) {
    std::unique_ptr<ArchiveReader> reader(static_cast<ArchiveReader*>(handle));
    std::free(reader->data);
    return 0;
}
