/*
 * Runs the editor's saves on one worker thread, made by the first save, which sleeps on `changed_`
 * until a save waits or the destructor sets `ending_`. Every shared field is read and written
 * under `mutex_`, and each change is announced on `changed_`, which `wait` and `run` both sleep
 * on. Files are written with the lock released, so a new save can take the waiting place
 * meanwhile.
 */
#include "util/music/syncsaver.h"

#include <utility>

#include "platform/stop_signals.h"

SyncSaver::~SyncSaver() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so `run` cannot miss it between checking its predicate and going to
        // sleep.
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SyncSaver::save(Save save) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Assigning replaces any save still waiting, so at most one waits, and it is always the
        // newest.
        waiting_ = std::move(save);
        // The thread is made only once, by the first save, and lives until the destructor joins
        // it.
        if (!thread_.joinable()) thread_ = platform::stop_signals::thread_without_stop_signals([this] { run(); });
    }
    changed_.notify_all();
}

void SyncSaver::wait(SyncDevice::WaitingSave waiting) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Cleared under the lock, so `run` can no longer pick it up; the wait then ends once the save
    // under way finishes.
    if (waiting == SyncDevice::WaitingSave::Dropped) waiting_.reset();
    changed_.wait(lock, [this] { return !saving_ && !waiting_; });
}

bool SyncSaver::busy() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return saving_ || waiting_;
}

uint64_t SyncSaver::saves_made() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return saves_made_;
}

void SyncSaver::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return waiting_ || ending_; });
        // Ending: a save that waits is made first, as the editor asked.
        if (!waiting_) return;
        const Save save = std::move(*waiting_);
        waiting_.reset();
        saving_ = true;
        // Unlocked while writing, so `save`, `busy` and `wait` do not block on the disk.
        lock.unlock();
        // A missing folder shows up as a failed file.
        SyncDevice::make_base_dirs(save.base);
        // The result is ignored, and the next save runs regardless.
        SyncDevice::save_track_files(save.files);
        lock.lock();
        saving_ = false;
        ++saves_made_;
        changed_.notify_all();
    }
}
