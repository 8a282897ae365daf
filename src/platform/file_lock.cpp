#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/stop_signals.h"

namespace platform {
namespace {

// The locks this process holds, for a signal handler that cannot reach the
// objects: a slot is the handler's once its path is written and its file
// descriptor set, and no longer when either side has taken the descriptor
// back. A slot being filled holds kFilling.
struct HeldLock {
    std::atomic<int> fd{-1};
    char path[PATH_MAX];
};
constexpr int kFilling = -2;
constexpr int kMostHeldLocks = 8;
HeldLock held_locks[kMostHeldLocks];

// Lends a held lock to the handler. Without a free slot, or with a path too
// long for one, the handler leaves its lock file to the next taker, as a
// process killed leaves it.
void lend_to_handler(int fd, const std::string& path) {
    if (path.size() >= PATH_MAX) return;
    for (HeldLock& slot : held_locks) {
        int free = -1;
        if (!slot.fd.compare_exchange_strong(free, kFilling)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.fd = fd;
        return;
    }
}

void take_back_from_handler(int fd) {
    for (HeldLock& slot : held_locks) {
        int held = fd;
        if (slot.fd.compare_exchange_strong(held, -1)) return;
    }
}

FileLock::LockCall& lock_call() {
    static FileLock::LockCall call = ::flock;
    return call;
}

// "is a FIFO, not a regular file": what is under the lock file's name.
std::string not_a_regular_file(mode_t mode) {
    const char* what = S_ISDIR(mode)    ? "a directory"
                       : S_ISLNK(mode)  ? "a symbolic link"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                        : "something else";
    return std::string("is ") + what + ", not a regular file";
}

// Whether `path` still names the open file `fd`.
bool names(const std::string& path, int fd) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

void FileLock::set_lock_call(LockCall call) { lock_call() = call ? call : ::flock; }

FileLock::~FileLock() { release(); }

FileLock::Taking FileLock::take(const std::string& path) {
    release();
    error_.clear();
    // Never through a link (O_NOFOLLOW: a link, live or dangling, fails to
    // open), and never waiting (O_NONBLOCK: a FIFO opens at once, to be
    // refused as what it is). A holder that lets go removes the file:
    // whoever opened it just before then holds a lock on a file that is no
    // longer there, and tries again on the path.
    const int how = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Made here, or there before: only a lock file made here is removed
        // when it cannot be used.
        bool made = true;
        int fd = ::open(path.c_str(), how | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = ::open(path.c_str(), how);
            if (fd < 0 && errno == ENOENT) continue;  // its holder let go just now
        }
        if (fd < 0) {
            const int why = errno;
            struct stat there {};
            if (::lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
                error_ = not_a_regular_file(there.st_mode);
                return Taking::NotARegularFile;
            }
            error_ = std::strerror(why);
            return Taking::Failed;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            error_ = std::strerror(errno);
            ::close(fd);
            return Taking::Failed;
        }
        if (!S_ISREG(opened.st_mode)) {  // a directory, a FIFO, a device
            error_ = not_a_regular_file(opened.st_mode);
            ::close(fd);
            return Taking::NotARegularFile;
        }
        int locked;
        do {
            locked = lock_call()(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int why = errno;
            if (why == EWOULDBLOCK) {
                ::close(fd);
                return Taking::HeldByAnother;
            }
            // Any other reason is the file system's: it keeps no locks
            // (ENOLCK, EOPNOTSUPP on some network and FUSE mounts). The file
            // made for the lock is of no use, and goes.
            if (made && names(path, fd)) ::unlink(path.c_str());
            ::close(fd);
            error_ = std::strerror(why);
            return Taking::CannotLock;
        }
        if (names(path, fd)) {
            fd_ = fd;
            path_ = path;
            lend_to_handler(fd_, path_);
            stop_signals::add_ending_step(remove_held_lock_files_at_once, stop_signals::AtOnce::Only);
            return Taking::Taken;
        }
        ::close(fd);
    }
    error_ = "the lock file keeps being replaced";
    return Taking::Failed;
}

void FileLock::release() {
    if (fd_ < 0) return;
    take_back_from_handler(fd_);
    // Removed while still held, so that nobody takes the lock on the file
    // that goes. A lock file is empty: one with anything in it is somebody
    // else's file of that name, and stays. So does whatever has taken the
    // name since (the file removed under the holder, and another's lock file
    // made there): only the file held is removed.
    struct stat held {};
    if (::fstat(fd_, &held) == 0 && held.st_size == 0 && names(path_, fd_)) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

void FileLock::remove_held_lock_files_at_once() {
    for (HeldLock& slot : held_locks) {
        const int fd = slot.fd.exchange(-1);
        if (fd < 0) continue;
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && held.st_size == 0 && ::lstat(slot.path, &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            ::unlink(slot.path);
    }
}

}  // namespace platform
