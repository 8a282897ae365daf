#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// Read by setting it: there is no other call for it.
mode_t current_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

bool regular_file_size(const std::string& path, int64_t* size) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<int64_t>(st.st_size);
    return true;
}

bool modification_time(const std::string& path, LocalTime* time) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    *time = local_time_at(st.st_mtim);
    return true;
}

std::string temp_folder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

FILE* create_unique_file(const std::string& prefix, std::string* name) {
    name->clear();
    std::string pattern = prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = mkstemp(buffer.data());
    if (fd < 0) return nullptr;
    *name = buffer.data();
    FILE* file = fdopen(fd, "wb+");
    if (!file) close(fd);
    return file;
}

bool create_unique_folder(const std::string& prefix, std::string* name) {
    name->clear();
    std::string pattern = prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return false;
    *name = buffer.data();
    return chmod(name->c_str(), 0777 & ~current_umask()) == 0;
}

bool give_ordinary_permissions(FILE* file) { return fchmod(fileno(file), 0666 & ~current_umask()) == 0; }

bool close_synced(FILE* file) {
    bool ok = std::fflush(file) == 0;
    ok = fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

bool replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

// A file system that knows no flags of renameat2 (NFS, some FUSE ones)
// answers EINVAL.
bool flags_unsupported(int error) { return error == EINVAL || error == ENOSYS; }

}  // namespace

RenameResult rename_unless_taken(const std::string& from, const std::string& to, std::error_code* error) {
    error->clear();
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return RenameResult::Done;
    int failure = errno;
    if (flags_unsupported(failure)) {
        // Looked at first, then renamed: rename itself refuses a folder
        // with anything in it, and a folder where a file goes or the other
        // way round, so only an empty folder or a file made there in that
        // instant would be replaced.
        struct stat st {};
        if (lstat(to.c_str(), &st) == 0) return RenameResult::Taken;
        if (std::rename(from.c_str(), to.c_str()) == 0) return RenameResult::Done;
        failure = errno;
        if (failure == ENOTEMPTY || failure == ENOTDIR || failure == EISDIR) failure = EEXIST;
    }
    if (failure == EEXIST) return RenameResult::Taken;
    *error = std::error_code(failure, std::generic_category());
    return RenameResult::Failed;
}

std::error_code exchange_entries(const std::string& a, const std::string& b) {
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return {};
    if (flags_unsupported(errno)) return std::make_error_code(std::errc::not_supported);
    return std::error_code(errno, std::generic_category());
}

void keep_running_past_file_size_limit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
