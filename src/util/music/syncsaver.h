// The sync-tracker editor's saves, made on a thread of their own while the
// show goes on. A save puts every track file on the disk, each flushed on
// its own (SyncDevice::save_track_file): a second or more for a show's
// hundred tracks on a busy disk, several on a slow one, which a frame would
// have shown as a frozen picture.
//
// The frame takes a snapshot of what the save writes (the paths and bytes,
// cheap) and hands it over; the saver writes it. A save asked for while one
// is under way waits behind it, and a newer one takes its place: the files
// get the newest keys the editor asked for, and saves never pile up. The
// device owns its saver; whoever saves beside it (the shut-down) first waits
// for the save under way.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "util/music/sync.h"

class SyncSaver {
public:
    // No thread yet: it starts with the first save.
    SyncSaver() = default;
    // Waits for the save under way and the one waiting behind it, as the
    // editor asked for both, then ends the thread.
    ~SyncSaver();
    SyncSaver(const SyncSaver&) = delete;
    SyncSaver& operator=(const SyncSaver&) = delete;

    // What one save writes: the folders of `base`, then `files` in order.
    struct Save {
        std::string base;
        std::vector<SyncDevice::FileToSave> files;
    };
    // Hands the save over and returns at once: it starts now, or after the
    // one under way in place of any that waited for it. Its result is not
    // told: a save the editor asked for that fails says nothing.
    void save(Save save);

    // Returns once the save under way has ended, and with WaitingSave::Made
    // the one waiting behind it too; WaitingSave::Dropped drops that one
    // unmade (a save of newer keys follows). At once when there is none.
    void wait(SyncDevice::WaitingSave waiting);

    // Whether a save is under way or waits (the shut-down's pause point).
    bool busy();

    // How many saves have ended since the saver was made (tests).
    uint64_t saves_made();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Save> waiting_;
    bool saving_ = false;
    bool ending_ = false;
    uint64_t saves_made_ = 0;
    std::thread thread_;
};
