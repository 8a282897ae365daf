// An advisory lock that one writer holds while it writes something that
// another must not write at the same time (two recordings of one title in
// one folder), held on a lock file of its own: the kernel lets it go when
// the process ends, however it ends.
//
// Asking never waits: a lock held by another (process, or object of this
// process) is refused at once. The lock file is made when missing, stays
// empty, and is removed by the holder as it lets go (one left by a process
// that was killed is taken over); a file of that name with anything in it is
// somebody else's and is never removed.
#pragma once

#include <string>

namespace platform {

class FileLock {
public:
    enum class Taking { Taken, HeldByAnother, Failed };

    FileLock() = default;
    ~FileLock();  // lets go
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on the file at `path`, made when missing. After Failed
    // error() says why (the system's reason).
    Taking take(const std::string& path);
    // Lets go of the lock, if held.
    void release();
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string path_;
    std::string error_;
};

}  // namespace platform
