// A disk on which every write of an AVI part's index fails, as a mount gone
// bad, or a full file system whose cut frees nothing: the write call that
// platform::AviFile::set_write_call puts in place of the system's, for the
// recorder's tests and the program driver (--index-write-fails).
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>

namespace test_drivers {

// The system's error number that every write of an index fails with.
inline int index_write_error = 0;

// Writes that begin with an index ("idx1") fail with index_write_error; the
// others go through.
inline ssize_t failing_index_write(int fd, const iovec* pieces, int count, off_t at) {
    if (count > 0 && pieces[0].iov_len >= 4 && std::memcmp(pieces[0].iov_base, "idx1", 4) == 0) {
        errno = index_write_error;
        return -1;
    }
    return ::pwritev(fd, pieces, count, at);
}

}  // namespace test_drivers
