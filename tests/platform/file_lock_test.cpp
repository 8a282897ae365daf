#include "platform/file_lock.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/e2e_display.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::FileLock;
using Taking = FileLock::Taking;

int failing_lock_errno = 0;
int failing_lock(int, int) {
    errno = failing_lock_errno;
    return -1;
}

const char* name_of(Taking taking) {
    switch (taking) {
        case Taking::Taken: return "Taken";
        case Taking::HeldByAnother: return "HeldByAnother";
        case Taking::NotARegularFile: return "NotARegularFile";
        case Taking::CannotLock: return "CannotLock";
        case Taking::Failed: return "Failed";
    }
    return "?";
}

// What the name holds: "nothing", "a directory", "a FIFO", "a link" or the
// contents of a regular file in quotes.
std::string what_is_at(const std::string& path) {
    const fs::file_type type = fs::symlink_status(path).type();
    switch (type) {
        case fs::file_type::not_found: return "nothing";
        case fs::file_type::directory: return "a directory";
        case fs::file_type::fifo: return "a FIFO";
        case fs::file_type::symlink: return "a link";
        case fs::file_type::regular: return "\"" + test_support::read_file(path) + "\"";
        default: return "something else";
    }
}

// Every kind of thing that can sit under the lock file's name, and what
// taking the lock makes of it: what take() says, what the name holds while
// the lock is held, and what stays once it is let go. Nothing is ever made
// where a link leads. Each row takes the lock in a child with a deadline:
// the open of a FIFO used to wait for a writer for ever, and a row that
// hangs fails instead of holding the test.
TEST(FileLock, WhatSitsUnderTheNameDecidesTheTaking) {
    const struct {
        const char* what;
        // Puts it under `lock`; `elsewhere` is another folder, where links lead.
        void (*make)(const std::string& lock, const std::string& elsewhere);
        int flock_error;  // 0: the system's flock; otherwise it fails with this
        Taking taking;
        const char* error;
        const char* while_held;  // what_is_at the name while held ("" when not taken)
        const char* after;       // what_is_at the name once let go
    } rows[] = {
        {"nothing", [](const std::string&, const std::string&) {}, 0, Taking::Taken, "", "\"\"", "nothing"},
        {"a lock file left by a process that was killed",
         [](const std::string& lock, const std::string&) { std::ofstream{lock}; }, 0, Taking::Taken, "", "\"\"",
         "nothing"},
        {"a file of the user's", [](const std::string& lock, const std::string&) { std::ofstream(lock) << "mine"; },
         0, Taking::Taken, "", "\"mine\"", "\"mine\""},
        {"a lock held by another process",
         [](const std::string&, const std::string&) {}, 0, Taking::HeldByAnother, "", "", "nothing"},
        {"a FIFO", [](const std::string& lock, const std::string&) { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); },
         0, Taking::NotARegularFile, "is a FIFO, not a regular file", "", "a FIFO"},
        {"a directory", [](const std::string& lock, const std::string&) { fs::create_directory(lock); }, 0,
         Taking::NotARegularFile, "is a directory, not a regular file", "", "a directory"},
        {"a dangling link",
         [](const std::string& lock, const std::string& elsewhere) { fs::create_symlink(elsewhere + "/made", lock); },
         0, Taking::NotARegularFile, "is a symbolic link, not a regular file", "", "a link"},
        {"a link to a file",
         [](const std::string& lock, const std::string& elsewhere) {
             std::ofstream(elsewhere + "/mine") << "mine";
             fs::create_symlink(elsewhere + "/mine", lock);
         },
         0, Taking::NotARegularFile, "is a symbolic link, not a regular file", "", "a link"},
        {"a link to a folder",
         [](const std::string& lock, const std::string& elsewhere) { fs::create_symlink(elsewhere, lock); }, 0,
         Taking::NotARegularFile, "is a symbolic link, not a regular file", "", "a link"},
        {"nothing, on a file system without locks", [](const std::string&, const std::string&) {}, ENOLCK,
         Taking::CannotLock, "No locks available", "", "nothing"},
        {"a lock file left by a killed process, on a file system without locks",
         [](const std::string& lock, const std::string&) { std::ofstream{lock}; }, EOPNOTSUPP, Taking::CannotLock,
         "Operation not supported", "", "\"\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test_support::TempDir dir, elsewhere;
        const std::string lock = dir.file(".show.avi.lock");
        row.make(lock, elsewhere.path());
        std::optional<FileLock> other;
        if (row.taking == Taking::HeldByAnother) {
            other.emplace();
            ASSERT_EQ(other->take(lock), Taking::Taken);
        }
        test_support::ForkedChild taker([&] {
            failing_lock_errno = row.flock_error;
            if (row.flock_error) FileLock::set_lock_call(failing_lock);
            FileLock file_lock;
            const Taking taking = file_lock.take(lock);
            std::ofstream(dir.file("taking.txt")) << name_of(taking) << "|" << file_lock.error() << "|"
                                                   << (taking == Taking::Taken ? what_is_at(lock) : "");
            file_lock.release();
            return 0;
        });
        const int status = taker.wait(30);
        EXPECT_EQ(status, 0) << "-1: taking the lock hangs";
        if (status == 0) {
            EXPECT_EQ(test_support::read_file(dir.file("taking.txt")),
                      std::string(name_of(row.taking)) + "|" + row.error + "|" + row.while_held);
        }
        other.reset();
        EXPECT_EQ(what_is_at(lock), row.after);
        EXPECT_FALSE(fs::exists(elsewhere.file("made"))) << "nothing made where a link leads";
        if (fs::exists(elsewhere.file("mine"))) {
            EXPECT_EQ(test_support::read_file(elsewhere.file("mine")), "mine");
        }
        fs::remove(dir.file("taking.txt"));
    }
}

// A holder lets go of the lock file it holds, and of nothing else: when its
// file was removed or moved away under it, whatever has taken the name since
// stays, another lock's file above all. (Letting go removed the file by
// name: the other holder's lock file went, and a third could take the lock
// while the second held it.)
TEST(FileLock, LettingGoLeavesWhatTookTheNameSince) {
    const struct {
        const char* what;
        bool moved;  // away, rather than removed
    } takings[] = {{"removed", false}, {"moved away", true}};
    for (const auto& taking : takings) {
        SCOPED_TRACE(taking.what);
        test_support::TempDir dir;
        const std::string path = dir.file(".show.avi.lock");
        FileLock first, second, third;
        ASSERT_EQ(first.take(path), Taking::Taken);
        if (taking.moved)
            fs::rename(path, dir.file("moved"));
        else
            fs::remove(path);
        ASSERT_EQ(second.take(path), Taking::Taken);
        first.release();
        EXPECT_EQ(what_is_at(path), "\"\"") << "the second holder's lock file";
        EXPECT_EQ(third.take(path), Taking::HeldByAnother);
        second.release();
        EXPECT_EQ(what_is_at(path), "nothing");
    }
}

// An ending at once (a second stop request in the shut-down) removes the
// lock files held, as letting go would: only while the name leads to the
// file held; a lock let go before is the handler's no more.
TEST(FileLock, AnEndingAtOnceRemovesTheLockFilesHeldAndNothingElse) {
    test_support::TempDir dir;
    FileLock held, let_go, replaced, other;
    ASSERT_EQ(held.take(dir.file(".a.avi.lock")), Taking::Taken);
    ASSERT_EQ(let_go.take(dir.file(".b.avi.lock")), Taking::Taken);
    let_go.release();
    ASSERT_EQ(other.take(dir.file(".b.avi.lock")), Taking::Taken);
    other.release();
    std::ofstream(dir.file(".b.avi.lock")) << "";  // somebody's file of that name since
    ASSERT_EQ(replaced.take(dir.file(".c.avi.lock")), Taking::Taken);
    fs::remove(dir.file(".c.avi.lock"));
    std::ofstream(dir.file(".c.avi.lock")) << "";  // another's lock file made there

    FileLock::remove_held_lock_files_at_once();
    EXPECT_EQ(what_is_at(dir.file(".a.avi.lock")), "nothing");
    EXPECT_EQ(what_is_at(dir.file(".b.avi.lock")), "\"\"");
    EXPECT_EQ(what_is_at(dir.file(".c.avi.lock")), "\"\"");
    // Letting go afterwards changes nothing more.
    held.release();
    replaced.release();
    EXPECT_EQ(what_is_at(dir.file(".c.avi.lock")), "\"\"");
}

// A folder that is missing fails with the system's reason, and makes
// nothing.
TEST(FileLock, AMissingFolderFails) {
    test_support::TempDir dir;
    FileLock lock;
    EXPECT_EQ(lock.take(dir.file("missing/.show.avi.lock")), Taking::Failed);
    EXPECT_EQ(lock.error(), "No such file or directory");
    EXPECT_FALSE(fs::exists(dir.file("missing")));
}

}  // namespace
