#include "util/music/sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/log.h"
#include "platform/stop_signals.h"
#include "system/fatal.h"
#include "util/data/data.h"
#include "util/music/syncsaver.h"

namespace {

constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kUniqueLength = 6;
constexpr size_t kMarkLength = sizeof SyncDevice::kUnfinishedMark - 1;
static_assert(sizeof SyncDevice::kUnfinishedCutMark - 1 == kMarkLength, "the two marks are told apart in one place");

std::atomic<int> unfinished_files_now{0};

SyncFileCalls& file_calls() {
    static SyncFileCalls calls = {::write, ::fsync};
    return calls;
}

// Six letters or digits, others at each call: an unfinished file's own.
std::string unique_characters() {
    // One generator a thread (the editor's saves have a thread of their own).
    static thread_local std::minstd_rand random(static_cast<std::minstd_rand::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ (static_cast<long long>(gettid()) << 16)));
    std::string text(kUniqueLength, ' ');
    for (char& c : text) c = kNameCharacters[random() % (sizeof kNameCharacters - 1)];
    return text;
}

// Writes all of `bytes`; false when a write fails.
bool write_all(int fd, const std::vector<uint8_t>& bytes) {
    return platform::write_all(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size(), file_calls().write) ==
           bytes.size();
}

// A file descriptor, closed with the object.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes it now; false when the close reports a failure.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// The folders a save renamed files into (or removed an unfinished file
// from), each held open once, to be flushed once the save has renamed its
// last file: until a folder is on the disk, a power cut may leave the old
// file under the name.
class ChangedFolders {
public:
    void add(Fd folder) {
        struct stat st;
        if (::fstat(folder.get(), &st) != 0) {
            failed_ = true;
            return;
        }
        for (const Held& held : held_)
            if (held.device == st.st_dev && held.inode == st.st_ino) return;
        held_.push_back({st.st_dev, st.st_ino, std::move(folder)});
    }
    // 0, or -1 when a folder could not be flushed.
    int flush() {
        bool ok = !failed_;
        for (Held& held : held_) ok = file_calls().sync(held.folder.get()) == 0 && ok;
        return ok ? 0 : -1;
    }

private:
    struct Held {
        dev_t device;
        ino_t inode;
        Fd folder;
    };
    std::vector<Held> held_;
    bool failed_ = false;
};

// The folder and the name of a path ("." for a bare name).
std::pair<std::string, std::string> split_path(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

Fd open_folder(int at, const std::string& path) {
    return Fd(::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// How many links a save follows from a track file's path, as the system
// does for a path (a loop of links is given up).
constexpr int kMaxLinks = 40;

// Where a save puts a track file: past every link, the folder that holds it
// and its name there, with the file as it was before the save, open for
// writing, when there is one. The folder is held open, so that the
// unfinished file is renamed in the folder it was made in: the file goes
// whole into one folder, even when a build swaps another track folder in
// meanwhile.
struct SaveTarget {
    Fd folder;
    std::string name;
    Fd file;
    struct stat old = {};
    // A file with other names: whether it could be read whole at its
    // opening, and its bytes.
    bool read_whole = false;
    std::vector<uint8_t> before;
};

// Opens the file the save goes over for writing, as the save did before it
// renamed: a file the process may not write (its mode, a read-only mount)
// refuses the save. False then.
bool open_old_file(SaveTarget* target) {
    const int at = target->folder.get();
    target->file.reset(::openat(at, target->name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!target->file && errno == EACCES)  // a file the saver may write but not read
        target->file.reset(::openat(at, target->name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!target->file || ::fstat(target->file.get(), &target->old) != 0 || !S_ISREG(target->old.st_mode))
        return false;
    if (target->old.st_nlink > 1) {  // to be written in place: its bytes, to put back should that fail
        target->before.resize(static_cast<size_t>(target->old.st_size));
        target->read_whole = ::pread(target->file.get(), target->before.data(), target->before.size(), 0) ==
                             static_cast<ssize_t>(target->before.size());
    }
    return true;
}

// Looks the track file at `path` up, following links the way the system
// does: a relative link's target is taken from the link's own folder, and a
// link whose target is missing gets it made, as opening it for writing did.
// False where the save is refused.
bool find_target(const std::string& path, SaveTarget* target) {
    auto [folder, name] = split_path(path);
    if (name.empty()) return false;
    target->folder = open_folder(AT_FDCWD, folder);
    if (!target->folder) return false;
    for (int links = 0;; ++links) {
        target->name = name;
        struct stat st;
        if (::fstatat(target->folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;  // a new file
        if (!S_ISLNK(st.st_mode)) return S_ISREG(st.st_mode) && open_old_file(target);  // not a folder, a device
        if (links == kMaxLinks) return false;
        std::string to(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(target->folder.get(), name.c_str(), to.data(), to.size());
        if (length < 0 && (errno == EINVAL || errno == ENOENT)) continue;  // no longer a link: look again
        if (length <= 0 || static_cast<size_t>(length) >= to.size()) return false;
        to.resize(static_cast<size_t>(length));
        std::tie(folder, name) = split_path(to);
        if (name.empty()) return false;  // "to/": a folder
        Fd next = open_folder(target->folder.get(), folder);
        if (!next) return false;
        target->folder = std::move(next);
    }
}

// The name of an unfinished file for the file `name`, with `unique` as its
// own characters: the name, the mark and those; or, where that is longer
// than the names the folder takes, as much of the name's beginning as fits
// (whole characters) and the mark that says the name is cut. "" where not
// even a character of it fits.
std::string unfinished_name(const std::string& name, const std::string& unique, int folder,
                            SyncDevice::UnfinishedName form) {
    if (form == SyncDevice::UnfinishedName::Whole) return name + SyncDevice::kUnfinishedMark + unique;
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    const size_t most = limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
    if (most <= kMarkLength + unique.size()) return "";
    size_t keep = std::min(name.size(), most - kMarkLength - unique.size());
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return keep == 0 ? "" : name.substr(0, keep) + SyncDevice::kUnfinishedCutMark + unique;
}

// Gives the new file `file` the owner and group of the old one, where the
// process may (the group alone of a group the saver is in), and then its
// mode. Where the group stays the saver's, the group gets what all others
// get, so that no one reads or writes the new file who could not the old;
// the set-user and set-group bits go with an owner or group not kept. False
// when the mode cannot be set.
bool take_over_owner_and_mode(int file, const struct stat& old) {
    struct stat now;
    if (::fstat(file, &now) != 0) return false;
    bool owner_kept = now.st_uid == old.st_uid, group_kept = now.st_gid == old.st_gid;
    if ((!owner_kept || !group_kept) && ::fchown(file, old.st_uid, old.st_gid) == 0) {
        owner_kept = group_kept = true;
    } else if (!group_kept && ::fchown(file, static_cast<uid_t>(-1), old.st_gid) == 0) {
        group_kept = true;
    }
    mode_t mode = old.st_mode & 07777;
    if (!owner_kept) mode &= ~S_ISUID;
    if (!group_kept) mode = (mode & ~(S_ISGID | S_IRWXG)) | ((mode & S_IRWXO) << 3);
    return ::fchmod(file, mode) == 0;
}

// Writes `bytes` over the file's own from its start, to its end, flushed.
bool write_over(int fd, const std::vector<uint8_t>& bytes) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, bytes) &&
           ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && file_calls().sync(fd) == 0;
}

enum class InPlace { Written, AsItWas, Failed };

// Writes `bytes` over the target file in place, so that every name of it
// (its hard links) holds them. Where that fails, the file's old bytes are
// written back, when they could be read: AsItWas.
InPlace write_in_place(SaveTarget* target, const std::vector<uint8_t>& bytes) {
    Fd& file = target->file;
    if (write_over(file.get(), bytes) && file.close()) return InPlace::Written;
    return file && target->read_whole && write_over(file.get(), target->before) && file.close() ? InPlace::AsItWas
                                                                                                : InPlace::Failed;
}

enum class Written { Yes, FolderGone, No };

// One attempt at `save_one_file`'s work, on a target looked up anew.
Written write_file(const std::string& path, const std::vector<uint8_t>& bytes, ChangedFolders* changed) {
    SaveTarget target;
    if (!find_target(path, &target)) return Written::No;
    const bool exists = static_cast<bool>(target.file);

    // An old file's keys stay as private as they were in the unfinished
    // file as well: it is made the owner's alone, then given the old mode.
    auto form = SyncDevice::UnfinishedName::Whole;
    std::string unfinished;
    Fd file;
    // Where a test holds the save before it made its unfinished file;
    // nothing happens here in the program.
    platform::stop_signals::pause_point("track file create");
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        unfinished = unfinished_name(target.name, unique_characters(), target.folder.get(), form);
        if (unfinished.empty()) return Written::No;
        file.reset(::openat(target.folder.get(), unfinished.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            exists ? 0600 : 0666));
        if (file || errno == EEXIST) continue;
        if (errno == ENAMETOOLONG && form == SyncDevice::UnfinishedName::Whole) {
            form = SyncDevice::UnfinishedName::Beginning;
            continue;
        }
        return errno == ENOENT ? Written::FolderGone : Written::No;
    }
    if (!file) return Written::No;
    // Counted while it is there, for a stop request that cuts the save.
    ++unfinished_files_now;
    const int folder = target.folder.get();
    const auto remove_unfinished = [&] {
        if (::unlinkat(folder, unfinished.c_str(), 0) != 0) return false;
        --unfinished_files_now;
        return true;
    };
    bool ok = !exists || take_over_owner_and_mode(file.get(), target.old);
    ok = ok && write_all(file.get(), bytes);
    // Where a test holds the save (a disk that stopped answering); nothing
    // happens here in the program.
    platform::stop_signals::pause_point("track file write");
    // On the disk before it takes the old file's place: a power cut then
    // leaves the old bytes or the new.
    ok = ok && file_calls().sync(file.get()) == 0;
    ok = file.close() && ok;
    if (ok && exists && target.old.st_nlink > 1) {
        // A rename would part this name from the file's others: the file is
        // written in place, its new bytes whole beside it until it holds
        // them. Where that fails and its old bytes cannot be put back, the
        // new ones stay beside it, their only whole copy.
        const InPlace in_place = write_in_place(&target, bytes);
        if (in_place != InPlace::Failed && remove_unfinished()) changed->add(std::move(target.folder));
        return in_place == InPlace::Written ? Written::Yes : Written::No;
    }
    ok = ok && ::renameat(folder, unfinished.c_str(), folder, target.name.c_str()) == 0;
    if (!ok) {
        remove_unfinished();
        return Written::No;
    }
    --unfinished_files_now;
    changed->add(std::move(target.folder));
    return Written::Yes;
}

// Saves one file (SyncDevice::save_track_file), the folders it changed
// noted in `changed` for the save's flush: 0 or -1. A folder removed
// between the look and the write (a build's) is looked up again.
int save_one_file(const std::string& path, const std::vector<uint8_t>& bytes, ChangedFolders* changed) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Written written = write_file(path, bytes, changed);
        if (written != Written::FolderGone) return written == Written::Yes ? 0 : -1;
    }
    return -1;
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
    for (const auto& track : tracks) files.push_back(file_to_save(base, *track));
    return files;
}

SyncDevice::FileToSave SyncDevice::file_to_save(const std::string& base, const SyncTrack& track) {
    return {track_path(base, track.name), SyncTrackFile::encode(track.keys)};
}

int SyncDevice::save_track_files(const std::vector<FileToSave>& files) {
    ChangedFolders folders;
    int result = 0;
    for (const FileToSave& file : files)
        if (save_one_file(file.path, file.bytes, &folders) != 0) {
            result = -1;
            break;
        }
    // What was renamed before a failure is saved too: it is flushed as well.
    return folders.flush() == 0 ? result : -1;
}

int SyncDevice::save_track_file(const SyncTrack& track, const std::string& path) {
    return save_track_file(path, SyncTrackFile::encode(track.keys));
}

int SyncDevice::save_track_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    return save_track_files({{path, bytes}});
}

std::string SyncDevice::track_file_of_unfinished(const std::string& file_name, UnfinishedName* holds) {
    if (file_name.size() <= kMarkLength + kUniqueLength) return "";
    const size_t mark = file_name.size() - kUniqueLength - kMarkLength;
    if (file_name.find_first_not_of(kNameCharacters, mark + kMarkLength) != std::string::npos) return "";
    const std::string_view mark_text(file_name.data() + mark, kMarkLength);
    UnfinishedName name;
    if (mark_text == kUnfinishedMark)
        name = UnfinishedName::Whole;
    else if (mark_text == kUnfinishedCutMark)
        name = UnfinishedName::Beginning;
    else
        return "";
    if (holds) *holds = name;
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
