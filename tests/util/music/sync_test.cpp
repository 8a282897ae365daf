#include "util/music/sync.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/stop_signals.h"
#include "support/e2e_display.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Every entry of a folder, by name, with the bytes of a file.
std::map<std::string, std::string> folder_files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = test_support::read_file(entry.path().string());
    return files;
}

// The calls a save writes with, for one test: a disk that takes `room`
// bytes of its files and then fails with `write_error` (once, where it
// `recovers`: it takes every write after), and whose flush fails with
// `sync_error` (0: they do not fail).
struct FailingDisk {
    static inline size_t room = 0;
    static inline size_t written = 0;
    static inline int write_error = 0;
    static inline int sync_error = 0;
    static inline bool recovers = false;

    static ssize_t write(int fd, const void* data, size_t size) {
        if (write_error != 0 && written + size > room) {
            if (written == room) {
                errno = write_error;
                if (recovers) write_error = 0;
                return -1;
            }
            size = room - written;  // as much as there is room for, as write(2) does
        }
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) written += static_cast<size_t>(n);
        return n;
    }
    static int sync(int fd) {
        if (sync_error == 0) return ::fsync(fd);
        errno = sync_error;
        return -1;
    }

    enum class Recovers { No, Yes };
    FailingDisk(size_t room_bytes, int write_errno, int sync_errno, Recovers after_a_failure = Recovers::No) {
        room = room_bytes;
        written = 0;
        write_error = write_errno;
        sync_error = sync_errno;
        recovers = after_a_failure == Recovers::Yes;
        SyncDevice::set_file_calls({write, sync});
    }
    ~FailingDisk() { SyncDevice::set_file_calls({}); }
};

// Runs `at_pause` at the save's pause point, once, for one test.
struct AtTheWrite {
    explicit AtTheWrite(std::function<void()> at_pause) {
        platform::stop_signals::set_pause_hook([at_pause, done = false](const char* where) mutable {
            if (done || std::string(where) != "track file write") return;
            done = true;
            at_pause();
        });
    }
    ~AtTheWrite() { platform::stop_signals::set_pause_hook(nullptr); }
};

// What folder_entries says of a file of `bytes` with `mode`, of `uid`:`gid`.
std::string file_entry(const std::string& bytes, mode_t mode, uid_t uid, gid_t gid) {
    char text[64];
    std::snprintf(text, sizeof text, "%04o %u:%u bytes", static_cast<unsigned>(mode), static_cast<unsigned>(uid),
                  static_cast<unsigned>(gid));
    std::string entry = text;
    for (unsigned char c : bytes) {
        std::snprintf(text, sizeof text, " %02x", c);
        entry += text;
    }
    return entry;
}

// Everything under a folder, by its path there, links not followed: a
// link's target, a file's mode, owner, group and bytes (in hexadecimal),
// each as text that a failure prints readably.
std::map<std::string, std::string> folder_entries(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        struct stat st;
        if (::lstat(entry.path().c_str(), &st) != 0)
            entries[name] = "gone";
        else if (S_ISLNK(st.st_mode))
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (S_ISDIR(st.st_mode))
            entries[name] = "folder";
        else if (!S_ISREG(st.st_mode))
            entries[name] = "no file";
        else
            entries[name] = file_entry(test_support::read_file(entry.path().string()), st.st_mode & 07777,
                                       st.st_uid, st.st_gid);
    }
    return entries;
}

// The user whose saves the cases that depend on who saves make. Root may
// write any file and give it any owner, so where the tests run as root these
// saves run in a child process as `nobody`, in the group `kJoined` as well;
// where they run as a user, that user saves in the test's own process, in
// the user's groups.
struct Saver {
    static constexpr uid_t kNobody = 65534;
    static constexpr gid_t kNogroup = 65534;

    static bool root() { return ::geteuid() == 0; }
    static uid_t uid() { return root() ? kNobody : ::geteuid(); }
    static gid_t gid() { return root() ? kNogroup : ::getegid(); }

    // A group of the saver's besides its own, to test with: `kJoined` as
    // root, else one the user is in; none (-1) where the user is in one
    // group alone.
    static constexpr gid_t kJoined = 4242;
    static gid_t joined_group() {
        if (root()) return kJoined;
        gid_t groups[NGROUPS_MAX];
        const int n = ::getgroups(NGROUPS_MAX, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != ::getegid()) return groups[i];
        return static_cast<gid_t>(-1);
    }

    // `save`'s result (0 or -1), made as the saver.
    static int run(const std::function<int()>& save) {
        if (!root()) return save();
        test_support::ForkedChild child([&] {
            const gid_t groups[] = {kJoined};
            if (::setgroups(1, groups) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) return 2;
            return save() == 0 ? 0 : 1;
        });
        const int status = child.wait(60);
        EXPECT_TRUE(status == 0 || status == 1) << "the saver's process ended with " << status;
        return status == 0 ? 0 : -1;
    }

    // A folder in `dir` of the saver's, where a save may write.
    static fs::path folder(const test_support::TempDir& dir, const std::string& name) {
        fs::permissions(dir.path(), static_cast<fs::perms>(0755));  // the saver passes through it
        const fs::path folder = fs::path(dir.path()) / name;
        fs::create_directories(folder);
        EXPECT_EQ(::chown(folder.c_str(), uid(), gid()), 0) << folder;
        return folder;
    }

    // A file of `bytes` at `path`, with `mode`, of `owner`:`group`.
    static void file(const fs::path& path, const std::string& bytes, mode_t mode, uid_t owner = uid(),
                     gid_t group = gid()) {
        std::ofstream(path, std::ios::binary) << bytes;
        EXPECT_EQ(::chown(path.c_str(), owner, group), 0) << path;
        EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
};

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

TEST(SyncDeviceFiles, MakeBaseDirs) {
    test_support::TempDir dir;
    test_support::ScopedChdir in(dir.path());
    std::ofstream("file") << "x";
    struct Case {
        std::string base;
        int result;
        const char* made;  // a folder that must exist afterwards, or null
    } cases[] = {
        {"data/sync_tracker/", 0, "data/sync_tracker"},
        {"data/sync_tracker/", 0, "data/sync_tracker"},  // already there
        {"a/b/c/prefix", 0, "a/b/c"},                    // the part after the last "/" is not made
        {"plain", 0, nullptr},
        {dir.path() + "/abs/x/", 0, "abs/x"},
        {"file/sync_tracker/", -1, nullptr},  // a file in the way
        {"data/sync_tracker/file/", 0, "data/sync_tracker/file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(SyncDevice::make_base_dirs(c.base), c.result);
        if (c.made) {
            EXPECT_TRUE(fs::is_directory(c.made));
        }
    }
    EXPECT_FALSE(fs::exists("plain"));
}

TEST(SyncDeviceFiles, SaveAllOnlyInClientMode) {
    test_support::TempDir dir;
    std::string base = dir.file("out/_x/");
    for (int client_mode : {0, 1}) {
        auto device = SyncDevice::create(base, client_mode);
        // Player mode finds no file, client mode cannot send the request
        // (not connected); either way the track stays listed.
        EXPECT_EQ(device->open_track("t", 2.0f), nullptr);
        device->tracks[0]->set_key({8, 1.5f, SyncKeyType::Linear});
        EXPECT_EQ(device->save_all(), 0);
        EXPECT_EQ(fs::exists(base + "_t.track"), client_mode == 1);
    }
    std::ifstream in(base + "_t.track", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, SyncTrackFile::encode({{8, 1.5f, SyncKeyType::Linear}}));

    SyncTrack t;
    EXPECT_EQ(SyncDevice::save_track_file(t, dir.file("missing/_t.track")), -1);
}

// Until it is renamed over the old file, the new one is whole beside it
// under a name of its own, with the old file's mode from the start: the
// file's keys are never readable by more than could read them. A file that
// was not there gets the permissions of a new file.
TEST(SyncDeviceFiles, ASaveWritesTheNewFileWholeBesideTheOldOneAndThenPutsItInPlace) {
    test_support::TempDir dir;
    const fs::path folder = dir.file("sync_tracker");
    fs::create_directories(folder);
    const std::string old_bytes = test_support::track_file_bytes({{0, 1.0f, SyncKeyType::Step}});
    const SyncTrack track{"bpm", {{0, 120.0f, SyncKeyType::Step}, {64, 140.0f, SyncKeyType::Linear}}};
    const std::string new_bytes = test_support::track_file_bytes(track.keys);
    std::ofstream(folder / "_bpm.track", std::ios::binary) << old_bytes;
    fs::permissions(folder / "_bpm.track", static_cast<fs::perms>(0640));
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();

    std::map<std::string, std::string> at_the_write;
    {
        AtTheWrite hold([&] { at_the_write = folder_entries(folder); });
        ASSERT_EQ(SyncDevice::save_track_file(track, (folder / "_bpm.track").string()), 0);
    }
    ASSERT_EQ(at_the_write.size(), 2u);
    EXPECT_EQ(at_the_write["_bpm.track"], file_entry(old_bytes, 0640, uid, gid));
    const std::string unfinished = std::next(at_the_write.begin())->first;
    EXPECT_EQ(SyncDevice::track_file_of_unfinished(unfinished), "_bpm.track") << unfinished;
    EXPECT_EQ(at_the_write[unfinished], file_entry(new_bytes, 0640, uid, gid));
    EXPECT_EQ(folder_entries(folder), (std::map<std::string, std::string>{{"_bpm.track", file_entry(new_bytes, 0640, uid, gid)}}));

    ASSERT_EQ(SyncDevice::save_track_file(track, (folder / "_new.track").string()), 0);
    EXPECT_EQ(folder_entries(folder)["_new.track"], file_entry(new_bytes, new_file_mode(), uid, gid));
}

// A build swaps another track folder in while a save writes a file: the
// file goes whole into the folder it was begun in, which the build keeps,
// and the save's next files into the new one.
TEST(SyncDeviceFiles, AFileOfASaveGoesWholeIntoTheFolderItWasBegunIn) {
    test_support::TempDir dir;
    const fs::path folder = dir.file("sync_tracker"), kept = dir.file("sync_tracker kept");
    fs::create_directories(folder);
    const SyncTrack bpm{"bpm", {{0, 130.0f, SyncKeyType::Step}}}, fov{"cameraFoV", {{8, 2.0f, SyncKeyType::Linear}}};
    {
        AtTheWrite swap([&] {
            fs::rename(folder, kept);
            fs::create_directories(folder);
        });
        ASSERT_EQ(SyncDevice::save_track_file(bpm, (folder / "_bpm.track").string()), 0);
    }
    ASSERT_EQ(SyncDevice::save_track_file(fov, (folder / "_cameraFoV.track").string()), 0);
    EXPECT_EQ(folder_files(kept), (std::map<std::string, std::string>{{"_bpm.track", test_support::track_file_bytes(bpm.keys)}}));
    EXPECT_EQ(folder_files(folder), (std::map<std::string, std::string>{{"_cameraFoV.track", test_support::track_file_bytes(fov.keys)}}));
}

// A save whose write or flush fails returns -1, removes what it wrote and
// leaves the file it was written in place of as it was, or none where none
// was.
TEST(SyncDeviceFiles, AFailedWriteLeavesTheOldFileWholeAndNothingBesideIt) {
    const SyncTrack track{"bpm", {{0, 120.0f, SyncKeyType::Step}, {64, 140.0f, SyncKeyType::Linear}}};
    const std::string old_bytes = test_support::track_file_bytes({{0, 1.0f, SyncKeyType::Step}});
    const struct {
        const char* what;
        size_t room;
        int write_error, sync_error;
    } cases[] = {
        {"a full disk", 0, ENOSPC, 0},
        {"a full disk with room for the old keys, not the new", old_bytes.size(), ENOSPC, 0},
        {"a mount gone bad", 0, EIO, 0},
        {"a mount gone bad after a first write", 9, EIO, 0},
        {"a flush that fails", 0, 0, EIO},
    };
    for (const auto& c : cases)
        for (bool there : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (there ? ", an old file there" : ", none there"));
            test_support::TempDir dir;
            const fs::path file = dir.file("_bpm.track");
            if (there) std::ofstream(file, std::ios::binary) << old_bytes;
            FailingDisk disk(c.room, c.write_error, c.sync_error);
            EXPECT_EQ(SyncDevice::save_track_file(track, file.string()), -1);
            std::map<std::string, std::string> left;
            if (there) left["_bpm.track"] = old_bytes;
            EXPECT_EQ(folder_files(dir.path()), left);
        }
}

const SyncTrack kSaved{"bpm", {{0, 120.0f, SyncKeyType::Step}, {64, 140.0f, SyncKeyType::Linear}}};
const std::string kOldBytes = test_support::track_file_bytes({{0, 1.0f, SyncKeyType::Step}});
const std::string kNewBytes = test_support::track_file_bytes(kSaved.keys);

// A folder on another disk than the temporary folder's (a memory disk),
// removed with the object; none where there is no such disk to write in.
struct OtherDiskFolder {
    std::string path;
    OtherDiskFolder() {
        struct stat temp, shm;
        if (::stat(fs::temp_directory_path().c_str(), &temp) != 0 || ::stat("/dev/shm", &shm) != 0 ||
            temp.st_dev == shm.st_dev)
            return;
        std::string pattern = "/dev/shm/zembla-test-XXXXXX";
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~OtherDiskFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// A track file that is a link (an author's tracks kept in a folder of their
// own, or on another disk) stays one: the save writes the file it leads to,
// through any chain of links, each relative one read from its own folder,
// with the unfinished file beside that file; a link whose target is missing
// gets it, as opening it for writing made it. A track folder that is a link
// is saved into as before.
TEST(SyncDeviceFiles, ASaveThroughALinkWritesItsTargetAndKeepsTheLink) {
    const struct {
        const char* what;
        // Made in the test's folder, in order, {dir} and {disk} standing for
        // its path and the other disk's folder: links (path, target) ...
        std::vector<std::pair<std::string, std::string>> links;
        // ... and the file the save must write, the old bytes in it when
        // `there`.
        std::string target;
        bool there;
    } cases[] = {
        {"a relative link", {{"tracks/_bpm.track", "../mine/_bpm.track"}}, "mine/_bpm.track", true},
        {"an absolute link", {{"tracks/_bpm.track", "{dir}/mine/_bpm.track"}}, "mine/_bpm.track", true},
        {"a chain of links",
         {{"tracks/_bpm.track", "_bpm.link"}, {"tracks/_bpm.link", "../mine/bpm"}, {"mine/bpm", "keys/bpm.keys"}},
         "mine/keys/bpm.keys",
         true},
        {"a link to another disk", {{"tracks/_bpm.track", "{disk}/_bpm.track"}}, "{disk}/_bpm.track", true},
        {"a link whose target is missing", {{"tracks/_bpm.track", "../mine/_bpm.track"}}, "mine/_bpm.track", false},
        {"a track folder that is a link", {{"tracks", "mine"}}, "mine/_bpm.track", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        OtherDiskFolder disk;
        const auto fill = [&](std::string text) {
            for (const auto& [from, to] : {std::pair<std::string, std::string>{"{dir}", dir.path()}, {"{disk}", disk.path}})
                if (const size_t at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
            return text;
        };
        const auto place = [&](const std::string& text) { return fs::path(dir.path()) / fill(text); };
        if (c.target.find("{disk}") != std::string::npos && disk.path.empty()) {
            std::printf("[   NOTE   ] %s: not run, there is no other disk to write in\n", c.what);
            continue;
        }
        fs::create_directories(place("mine/keys"));
        for (const auto& [from, to] : c.links) {
            fs::create_directories(place(from).parent_path());
            fs::create_symlink(fill(to), place(from));
        }
        const fs::path target = place(c.target);
        if (c.there) {
            std::ofstream(target, std::ios::binary) << kOldBytes;
            fs::permissions(target, static_cast<fs::perms>(0640));
        }
        const auto everything = [&] {
            auto entries = folder_entries(dir.path());
            if (!disk.path.empty())
                for (const auto& [name, entry] : folder_entries(disk.path)) entries["{disk}/" + name] = entry;
            return entries;
        };
        const auto before = everything();
        const std::string target_name = c.target.substr(c.target.rfind('/') + 1);
        const std::string target_folder = c.target.substr(0, c.target.rfind('/') + 1);

        std::map<std::string, std::string> at_the_write;
        {
            AtTheWrite hold([&] { at_the_write = everything(); });
            EXPECT_EQ(SyncDevice::save_track_file(kSaved, dir.file("tracks/_bpm.track")), 0);
        }
        // Held at the write: the unfinished file is beside the target, and
        // nothing else has changed.
        std::map<std::string, std::string> added;
        for (const auto& [name, entry] : at_the_write)
            if (!before.count(name)) added[name] = entry;
        ASSERT_EQ(added.size(), 1u);
        const std::string unfinished = added.begin()->first;
        EXPECT_EQ(unfinished.rfind(target_folder, 0), 0u) << unfinished;
        EXPECT_EQ(SyncDevice::track_file_of_unfinished(unfinished.substr(target_folder.size())), target_name);
        at_the_write.erase(unfinished);
        EXPECT_EQ(at_the_write, before);

        // Every link as it was, the target new, nothing beside it.
        auto expected = before;
        expected[c.target] = file_entry(kNewBytes, c.there ? 0640 : new_file_mode(), ::geteuid(), ::getegid());
        EXPECT_EQ(everything(), expected);
    }
}

// A track file with other names (hard links: an author's second name for
// it) keeps sharing its keys with them: the save writes it in place, once
// its new bytes are whole beside it, which a save cut short there leaves.
// Where the write in place fails, the old bytes are written back and
// nothing is left beside it; where even that fails, the new bytes stay
// beside it, their only whole copy.
TEST(SyncDeviceFiles, AFileWithOtherNamesKeepsSharingItsKeysWithThem) {
    const auto make = [](const test_support::TempDir& dir) {
        fs::create_directories(dir.file("tracks"));
        fs::create_directories(dir.file("mine"));
        std::ofstream(dir.file("tracks/_bpm.track"), std::ios::binary) << kOldBytes;
        fs::permissions(dir.file("tracks/_bpm.track"), static_cast<fs::perms>(0640));
        fs::create_hard_link(dir.file("tracks/_bpm.track"), dir.file("mine/bpm.keys"));
    };
    const auto entry = [](const std::string& bytes) { return file_entry(bytes, 0640, ::geteuid(), ::getegid()); };
    {
        test_support::TempDir dir;
        make(dir);
        std::map<std::string, std::string> at_the_write;
        {
            AtTheWrite hold([&] { at_the_write = folder_entries(dir.path()); });
            EXPECT_EQ(SyncDevice::save_track_file(kSaved, dir.file("tracks/_bpm.track")), 0);
        }
        ASSERT_EQ(at_the_write.size(), 5u);
        EXPECT_EQ(at_the_write["tracks/_bpm.track"], entry(kOldBytes));
        const std::string unfinished = std::next(at_the_write.find("tracks/_bpm.track"))->first;
        EXPECT_EQ(SyncDevice::track_file_of_unfinished(fs::path(unfinished).filename()), "_bpm.track") << unfinished;
        EXPECT_EQ(at_the_write[unfinished], entry(kNewBytes));

        EXPECT_EQ(folder_entries(dir.path()),
                  (std::map<std::string, std::string>{{"mine", "folder"},
                                                      {"mine/bpm.keys", entry(kNewBytes)},
                                                      {"tracks", "folder"},
                                                      {"tracks/_bpm.track", entry(kNewBytes)}}));
        EXPECT_TRUE(fs::equivalent(dir.file("tracks/_bpm.track"), dir.file("mine/bpm.keys")));
    }

    // The disk takes the new bytes beside the file, and then fails.
    {
        SCOPED_TRACE("a write in place that fails once");
        test_support::TempDir dir;
        make(dir);
        const auto before = folder_entries(dir.path());
        FailingDisk disk(kNewBytes.size(), ENOSPC, 0, FailingDisk::Recovers::Yes);
        EXPECT_EQ(SyncDevice::save_track_file(kSaved, dir.file("tracks/_bpm.track")), -1);
        EXPECT_EQ(folder_entries(dir.path()), before);
    }
    {
        SCOPED_TRACE("a write in place that a full disk cuts");
        test_support::TempDir dir;
        make(dir);
        FailingDisk disk(kNewBytes.size() + 9, ENOSPC, 0);
        EXPECT_EQ(SyncDevice::save_track_file(kSaved, dir.file("tracks/_bpm.track")), -1);
        auto left = folder_entries(dir.path());
        ASSERT_EQ(left.size(), 5u);
        const std::string unfinished = std::next(left.find("tracks/_bpm.track"))->first;
        EXPECT_EQ(SyncDevice::track_file_of_unfinished(fs::path(unfinished).filename()), "_bpm.track") << unfinished;
        EXPECT_EQ(left[unfinished], entry(kNewBytes));
        EXPECT_TRUE(fs::equivalent(dir.file("tracks/_bpm.track"), dir.file("mine/bpm.keys")));
    }
}

// The new file takes the old one's mode, and its owner and group where the
// saver may set them (the group alone of a group the saver is in, its own);
// where the group stays the saver's, the group's permissions become those
// of all others, so that the file is open to no one who could not open it
// before. An owner that cannot be kept does not fail the save.
TEST(SyncDeviceFiles, ASaveKeepsTheFilesModeAndItsOwnerAndGroupWhereItMay) {
    constexpr uid_t kOther = 4244;
    constexpr gid_t kOtherGroup = 4245;
    const gid_t joined = Saver::joined_group();
    enum class Who { Saver, Other, Joined };
    const auto uid_of = [](Who who) { return who == Who::Other ? kOther : Saver::uid(); };
    const auto gid_of = [&](Who who) { return who == Who::Other ? kOtherGroup : who == Who::Joined ? joined : Saver::gid(); };
    enum class SavedBy { Saver, Root };
    const struct {
        const char* what;
        mode_t mode;
        Who owner, group;
        SavedBy by;
        mode_t mode_after;
        Who owner_after, group_after;
    } cases[] = {
        {"a private file", 0600, Who::Saver, Who::Saver, SavedBy::Saver, 0600, Who::Saver, Who::Saver},
        {"a file all may read", 0644, Who::Saver, Who::Saver, SavedBy::Saver, 0644, Who::Saver, Who::Saver},
        {"a group the saver is in", 0640, Who::Saver, Who::Joined, SavedBy::Saver, 0640, Who::Saver, Who::Joined},
        {"a group the saver is not in", 0664, Who::Saver, Who::Other, SavedBy::Saver, 0644, Who::Saver, Who::Saver},
        {"another's file that a group the saver is in may write", 0660, Who::Other, Who::Joined, SavedBy::Saver,
         0660, Who::Saver, Who::Joined},
        {"another's file, saved by root", 0640, Who::Other, Who::Other, SavedBy::Root, 0640, Who::Other,
         Who::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool needs_root = c.by == SavedBy::Root || c.owner == Who::Other || c.group == Who::Other;
        if (needs_root && !Saver::root()) {
            std::printf("[   NOTE   ] %s: not run, only root gives a file another's owner or group\n", c.what);
            continue;
        }
        if ((c.group == Who::Joined) && joined == static_cast<gid_t>(-1)) {
            std::printf("[   NOTE   ] %s: not run, the user is in no group but its own\n", c.what);
            continue;
        }
        test_support::TempDir dir;
        const fs::path file = Saver::folder(dir, "tracks") / "_bpm.track";
        Saver::file(file, kOldBytes, c.mode, uid_of(c.owner), gid_of(c.group));
        const auto save = [&] { return SyncDevice::save_track_file(kSaved, file.string()); };
        EXPECT_EQ(c.by == SavedBy::Root ? save() : Saver::run(save), 0);
        EXPECT_EQ(folder_entries(file.parent_path()),
                  (std::map<std::string, std::string>{
                      {"_bpm.track", file_entry(kNewBytes, c.mode_after, uid_of(c.owner_after), gid_of(c.group_after))}}));
    }
}

// A save refuses (-1: the shut-down's box) what the saver may not write, as
// opening the file for writing did, and leaves everything as it was: a
// read-only file, one behind a link, a file in a folder the saver may not
// write (the new file has no place beside it), another's file in a folder
// where only a file's owner may replace it (a sticky one, as /tmp is: the
// new file may not take its place), and anything at the path that is no
// file.
TEST(SyncDeviceFiles, ASaveRefusesWhatTheSaverMayNotWriteAndLeavesItAsItWas) {
    constexpr uid_t kOther = 4243;
    const struct {
        const char* what;
        std::function<void(const fs::path& tracks, const fs::path& mine)> make;
        bool needs_root = false;
    } cases[] = {
        {"a read-only file of the saver's",
         [](const fs::path& tracks, const fs::path&) { Saver::file(tracks / "_bpm.track", kOldBytes, 0444); }},
        {"a link to a read-only file",
         [](const fs::path& tracks, const fs::path& mine) {
             Saver::file(mine / "_bpm.track", kOldBytes, 0444);
             fs::create_symlink("../mine/_bpm.track", tracks / "_bpm.track");
         }},
        {"a writable file in a folder the saver may not write",
         [](const fs::path& tracks, const fs::path&) {
             Saver::file(tracks / "_bpm.track", kOldBytes, 0644);
             fs::permissions(tracks, static_cast<fs::perms>(0555));
         }},
        {"a link to a writable file in a folder the saver may not write",
         [](const fs::path& tracks, const fs::path& mine) {
             Saver::file(mine / "_bpm.track", kOldBytes, 0644);
             fs::permissions(mine, static_cast<fs::perms>(0555));
             fs::create_symlink("../mine/_bpm.track", tracks / "_bpm.track");
         }},
        {"another's writable file in a sticky folder of another's",
         [](const fs::path& tracks, const fs::path&) {
             Saver::file(tracks / "_bpm.track", kOldBytes, 0666, kOther, kOther);
             EXPECT_EQ(::chown(tracks.c_str(), kOther, kOther), 0);
             fs::permissions(tracks, static_cast<fs::perms>(01777));
         },
         true},
        {"a folder at the path", [](const fs::path& tracks, const fs::path&) { fs::create_directory(tracks / "_bpm.track"); }},
        {"a link to a folder",
         [](const fs::path& tracks, const fs::path&) { fs::create_symlink("../mine", tracks / "_bpm.track"); }},
        {"a link that leads to itself",
         [](const fs::path& tracks, const fs::path&) { fs::create_symlink("_bpm.track", tracks / "_bpm.track"); }},
        {"a link into a folder that is not there",
         [](const fs::path& tracks, const fs::path&) { fs::create_symlink("../gone/_bpm.track", tracks / "_bpm.track"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !Saver::root()) {
            std::printf("[   NOTE   ] %s: not run, only root gives a file another's owner\n", c.what);
            continue;
        }
        test_support::TempDir dir;
        const fs::path tracks = Saver::folder(dir, "tracks"), mine = Saver::folder(dir, "mine");
        c.make(tracks, mine);
        const auto before = folder_entries(dir.path());
        EXPECT_EQ(Saver::run([&] { return SyncDevice::save_track_file(kSaved, (tracks / "_bpm.track").string()); }), -1);
        EXPECT_EQ(folder_entries(dir.path()), before);
        for (const fs::path& folder : {tracks, mine}) fs::permissions(folder, static_cast<fs::perms>(0755));
    }
}

// A track file's name may be as long as its folder takes (NAME_MAX): where
// the name and the unfinished mark are longer, the unfinished file's name
// has as much of the name's beginning as fits, in whole characters, with a
// mark of its own, and is still told as a save's.
TEST(SyncDeviceFiles, ATrackFileWithANameAsLongAsTheFolderTakesSaves) {
    test_support::TempDir dir;
    const size_t most = static_cast<size_t>(::pathconf(dir.path().c_str(), _PC_NAME_MAX));
    const auto name_of = [](const std::string& start, size_t length) {
        return start + std::string(length - start.size() - 6, 'a') + ".track";
    };
    std::string accented = "_x";  // two-byte characters, one of them where the name is cut
    while (accented.size() + 2 + 6 <= most) accented += "\xc3\xa9";
    accented += ".track";
    const struct {
        const char* what;
        std::string name;
        SyncDevice::UnfinishedName unfinished_holds;
    } cases[] = {
        {"a name whose unfinished file's name just fits", name_of("_", most - 18), SyncDevice::UnfinishedName::Whole},
        {"a name one byte longer", name_of("_", most - 17), SyncDevice::UnfinishedName::Beginning},
        {"a name as long as the folder takes", name_of("_", most), SyncDevice::UnfinishedName::Beginning},
        {"a name of two-byte characters", accented, SyncDevice::UnfinishedName::Beginning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.name.size()) + " bytes");
        const fs::path file = fs::path(dir.path()) / c.name;
        std::ofstream(file, std::ios::binary) << kOldBytes;
        ASSERT_TRUE(fs::exists(file));
        std::string unfinished;
        {
            AtTheWrite hold([&] {
                for (const auto& [name, entry] : folder_entries(dir.path()))
                    if (name != c.name) unfinished = name;
            });
            EXPECT_EQ(SyncDevice::save_track_file(kSaved, file.string()), 0);
        }
        EXPECT_LE(unfinished.size(), most);
        auto holds = SyncDevice::UnfinishedName::Whole;
        const std::string of = SyncDevice::track_file_of_unfinished(unfinished, &holds);
        EXPECT_EQ(holds, c.unfinished_holds) << unfinished;
        if (c.unfinished_holds == SyncDevice::UnfinishedName::Whole) {
            EXPECT_EQ(of, c.name);
        } else {
            EXPECT_EQ(c.name.rfind(of, 0), 0u) << of;  // its beginning ...
            EXPECT_GE(of.size(), most - 20);
            EXPECT_NE(static_cast<unsigned char>(c.name[of.size()]) & 0xC0, 0x80) << of;  // ... in whole characters
        }
        EXPECT_EQ(folder_entries(dir.path()),
                  (std::map<std::string, std::string>{{c.name, file_entry(kNewBytes, new_file_mode(), ::geteuid(), ::getegid())}}));
        fs::remove(file);
    }
}

// The flushes a save makes, for one test: each folder's, with what it held
// then, and how many files'; a folder's flush fails with `folder_error`
// (0: it does not).
struct CountedFlushes {
    static inline std::vector<std::pair<std::string, std::map<std::string, std::string>>> folders;
    static inline int files = 0;
    static inline int folder_error = 0;

    static int sync(int fd) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            const std::string folder = fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();
            folders.emplace_back(folder, folder_entries(folder));
            if (folder_error != 0) {
                errno = folder_error;
                return -1;
            }
        } else {
            ++files;
        }
        return ::fsync(fd);
    }

    explicit CountedFlushes(int folder_errno = 0) {
        folders.clear();
        files = 0;
        folder_error = folder_errno;
        SyncDevice::set_file_calls({nullptr, sync});
    }
    ~CountedFlushes() { SyncDevice::set_file_calls({}); }
};

// A save flushes each folder it renamed files into once, after its last
// rename there, so that a save that has ended survives a power cut; a
// folder's flush that fails fails the save.
TEST(SyncDeviceFiles, ASaveFlushesEachFolderItRenamedIntoOnceAfterItsLastRename) {
    test_support::TempDir dir;
    const fs::path tracks = dir.file("tracks"), mine = dir.file("mine");
    fs::create_directories(tracks);
    fs::create_directories(mine);
    fs::create_symlink("../mine/b.keys", tracks / "_b.track");
    const std::vector<SyncDevice::FileToSave> files = {
        {(tracks / "_a.track").string(), {1, 0, 0, 0}},
        {(tracks / "_b.track").string(), {2, 0, 0, 0}},
        {(tracks / "_c.track").string(), {3, 0, 0, 0}},
    };
    {
        CountedFlushes flushes;
        EXPECT_EQ(SyncDevice::save_track_files(files), 0);
        EXPECT_EQ(flushes.files, 3);
        const auto saved_tracks = folder_entries(tracks), saved_mine = folder_entries(mine);
        EXPECT_EQ(saved_tracks.size(), 3u);
        EXPECT_EQ(flushes.folders, (decltype(flushes.folders){{tracks.string(), saved_tracks}, {mine.string(), saved_mine}}));
    }
    {
        CountedFlushes flushes;
        EXPECT_EQ(SyncDevice::save_track_file((tracks / "_a.track").string(), {4, 0, 0, 0}), 0);
        EXPECT_EQ(flushes.folders.size(), 1u);
    }
    {
        CountedFlushes flushes(EIO);
        EXPECT_EQ(SyncDevice::save_track_files(files), -1);
        EXPECT_EQ(flushes.folders.size(), 2u);
    }
}

TEST(SyncDeviceFiles, AnUnfinishedFileNamesTheTrackFileItWasWrittenFor) {
    const struct {
        const char* name;
        const char* track_file;
        SyncDevice::UnfinishedName holds = SyncDevice::UnfinishedName::Whole;
    } cases[] = {
        {"_bpm.track.unfinished-Ab3dE9", "_bpm.track"},
        {"_a.track.unfinished-x.track.unfinished-000000", "_a.track.unfinished-x.track"},
        {"_averylongna.unfinished~Ab3dE9", "_averylongna", SyncDevice::UnfinishedName::Beginning},
        {"_bpm.track", ""},
        {"_bpm.unfinished-Ab3dE9.track", ""},  // the track "bpm.unfinished-Ab3dE9"
        {"_bpm.unfinished~Ab3dE9.track", ""},
        {"_bpm.track.unfinished-Ab3dE", ""},    // five characters
        {"_bpm.track.unfinished-Ab3dE9x", ""},  // seven
        {"_bpm.track.unfinished-Ab3-E9", ""},
        {"_bpm.track.unfinished=Ab3dE9", ""},
        {".unfinished-Ab3dE9", ""},
        {".unfinished~Ab3dE9", ""},
        {"notes.txt", ""},
    };
    for (const auto& c : cases) {
        auto holds = c.holds == SyncDevice::UnfinishedName::Whole ? SyncDevice::UnfinishedName::Beginning
                                                                  : SyncDevice::UnfinishedName::Whole;
        EXPECT_EQ(SyncDevice::track_file_of_unfinished(c.name, &holds), c.track_file) << c.name;
        if (*c.track_file) {
            EXPECT_EQ(holds, c.holds) << c.name;
        }
        EXPECT_EQ(SyncDevice::track_file_of_unfinished(c.name), c.track_file) << c.name;
    }
}

TEST(SyncDeviceFiles, OpenTrackOnceWithTheStandardLibrary) {
    test_support::TempDir dir;
    std::ofstream(dir.file("_speed.track"), std::ios::binary).write("\0\0\0\0", 4);
    auto device = SyncDevice::create(dir.path() + "/", 0);
    SyncTrack* first = device->open_track("speed", 3.0f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(device->open_track("speed", 9.0f), first);
    ASSERT_EQ(first->keys.size(), 1u);
    EXPECT_EQ(first->keys[0].value, 3.0f);
    EXPECT_EQ(device->find_track("speed"), 0);
    EXPECT_EQ(device->find_track("Speed"), -1);

    std::ofstream(dir.file("_empty.track"), std::ios::binary);
    EXPECT_EQ(device->open_track("empty", 1.0f), nullptr);  // an empty file has no keys to read
    EXPECT_EQ(device->tracks.size(), 2u);                   // the failed track stays listed
}

}  // namespace
