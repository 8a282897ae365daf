// An advisory lock that one writer holds while it writes something that
// another must not write at the same time (two recordings of one title in
// one folder), held on a lock file of its own: the kernel lets it go when
// the process ends, however it ends.
//
// Asking never waits: a lock held by another (process, or object of this
// process) is refused at once. The lock file is made when missing, stays
// empty, and is removed by the holder as it lets go (one left by a process
// that was killed is taken over); a file of that name with anything in it is
// somebody else's and is never removed, nor is a file that took the name
// after the one held was removed.
//
// Only a regular file under the name can be the lock file: it is opened
// without following a link and without waiting (a FIFO would wait for a
// writer that never comes), and a link, a directory, a FIFO or anything else
// there is refused, left as it is. On a file system that cannot lock (some
// network and FUSE mounts) taking the lock says so, and a lock file made for
// it is removed again.
#pragma once

#include <string>

namespace platform {

class FileLock {
public:
    enum class Taking {
        Taken,
        HeldByAnother,
        NotARegularFile,  // something else has the name: error() says what
        CannotLock,       // the file system has no locks: error() says why
        Failed,           // the file could not be opened or made: error() says why
    };

    FileLock() = default;
    ~FileLock();  // lets go
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on the file at `path`, made when missing. After
    // anything but Taken and HeldByAnother error() says why: the system's
    // reason, or what is under the name ("is a FIFO, not a regular file").
    Taking take(const std::string& path);
    // Lets go of the lock, if held.
    void release();
    // For an ending of the run at once, from a signal handler (the process
    // ends right after, and the kernel lets the locks go): removes the lock
    // files that this process holds, each only while its name still leads
    // to it and it is empty, as `release` would. Async-signal-safe. Taking
    // a lock adds it to those endings' steps.
    static void remove_held_lock_files_at_once();
    const std::string& error() const { return error_; }

    // The call that locks an open file: the system's flock(2), unless a test
    // puts another in its place (a file system that cannot lock); nullptr
    // puts the system's back.
    using LockCall = int (*)(int fd, int operation);
    static void set_lock_call(LockCall call);

private:
    int fd_ = -1;
    std::string path_;
    std::string error_;
};

}  // namespace platform
