#include "util/music/sync.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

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
// bytes of a file and then fails with `write_error`, and whose flush fails
// with `sync_error` (0: they do not fail).
struct FailingDisk {
    static inline size_t room = 0;
    static inline size_t written = 0;
    static inline int write_error = 0;
    static inline int sync_error = 0;

    static ssize_t write(int fd, const void* data, size_t size) {
        if (write_error != 0 && written + size > room) {
            if (written == room) {
                errno = write_error;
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

    FailingDisk(size_t room_bytes, int write_errno, int sync_errno) {
        room = room_bytes;
        written = 0;
        write_error = write_errno;
        sync_error = sync_errno;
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
// under a name of its own; a file the save is written in place of is
// replaced whole, made with the permissions of a new file.
TEST(SyncDeviceFiles, ASaveWritesTheNewFileWholeBesideTheOldOneAndThenPutsItInPlace) {
    test_support::TempDir dir;
    const fs::path folder = dir.file("sync_tracker");
    fs::create_directories(folder);
    const std::string old_bytes = test_support::track_file_bytes({{0, 1.0f, SyncKeyType::Step}});
    const SyncTrack track{"bpm", {{0, 120.0f, SyncKeyType::Step}, {64, 140.0f, SyncKeyType::Linear}}};
    std::ofstream(folder / "_bpm.track", std::ios::binary) << old_bytes;
    fs::permissions(folder / "_bpm.track", fs::perms::owner_read);

    std::map<std::string, std::string> at_the_write;
    {
        AtTheWrite hold([&] { at_the_write = folder_files(folder); });
        ASSERT_EQ(SyncDevice::save_track_file(track, (folder / "_bpm.track").string()), 0);
    }
    ASSERT_EQ(at_the_write.size(), 2u);
    EXPECT_EQ(at_the_write["_bpm.track"], old_bytes);
    const std::string unfinished = std::next(at_the_write.begin())->first;
    EXPECT_EQ(SyncDevice::track_file_of_unfinished(unfinished), "_bpm.track") << unfinished;
    EXPECT_EQ(at_the_write[unfinished], test_support::track_file_bytes(track.keys));

    EXPECT_EQ(folder_files(folder), (std::map<std::string, std::string>{{"_bpm.track", test_support::track_file_bytes(track.keys)}}));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(folder / "_bpm.track").permissions(), static_cast<fs::perms>(0666 & ~mask));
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

TEST(SyncDeviceFiles, AnUnfinishedFileNamesTheTrackFileItWasWrittenFor) {
    const struct {
        const char* name;
        const char* track_file;
    } cases[] = {
        {"_bpm.track.unfinished-Ab3dE9", "_bpm.track"},
        {"_a.track.unfinished-x.track.unfinished-000000", "_a.track.unfinished-x.track"},
        {"_bpm.track", ""},
        {"_bpm.track.unfinished-Ab3dE", ""},    // five characters
        {"_bpm.track.unfinished-Ab3dE9x", ""},  // seven
        {"_bpm.track.unfinished-Ab3-E9", ""},
        {".unfinished-Ab3dE9", ""},
        {"notes.txt", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SyncDevice::track_file_of_unfinished(c.name), c.track_file) << c.name;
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
