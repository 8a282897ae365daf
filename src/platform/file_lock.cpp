#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

FileLock::~FileLock() { release(); }

FileLock::Taking FileLock::take(const std::string& path) {
    release();
    error_.clear();
    // A holder that lets go removes the file: whoever opened it just before
    // then holds a lock on a file that is no longer there, and tries again
    // on the path.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            error_ = std::strerror(errno);
            return Taking::Failed;
        }
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int why = errno;
            ::close(fd);
            if (why == EWOULDBLOCK) return Taking::HeldByAnother;
            error_ = std::strerror(why);
            return Taking::Failed;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            path_ = path;
            return Taking::Taken;
        }
        ::close(fd);
    }
    error_ = "the lock file keeps being replaced";
    return Taking::Failed;
}

void FileLock::release() {
    if (fd_ < 0) return;
    // Removed while still held, so that nobody takes the lock on the file
    // that goes. A lock file is empty: one with anything in it is somebody
    // else's file of that name, and stays.
    struct stat held {};
    if (::fstat(fd_, &held) == 0 && held.st_size == 0) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
