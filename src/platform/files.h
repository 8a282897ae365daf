// The few file services beyond the C library that the data layer and the
// recorder need: whether a path is an ordinary file, when a file was
// written, unique new files and folders, and renaming or swapping entries in
// one step.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/log.h"

namespace platform {

// The size of the ordinary file at `path`; false when there is none (a
// directory or any other kind of file counts as absent).
bool regular_file_size(const std::string& path, int64_t* size);

// The folder for temporary files: TMPDIR, or /tmp.
std::string temp_folder();

// Creates a new file named `prefix` followed by six unique characters,
// atomically and readable only by its owner, and opens it for reading and
// writing ("wb+"). Null when that fails; the name goes to *name either way
// (empty when nothing was created).
FILE* create_unique_file(const std::string& prefix, std::string* name);

// Creates a new folder named `prefix` followed by six unique characters,
// atomically, with the permissions a new folder gets from mkdir (0777 less
// the process's umask). False when that fails; the name goes to *name either
// way (empty when nothing was created).
bool create_unique_folder(const std::string& prefix, std::string* name);

// Gives a file the permissions a new file gets from fopen (0666 less the
// process's umask).
bool give_ordinary_permissions(FILE* file);

// Flushes the file to the disk and closes it; false when any step failed.
// The file is closed in every case.
bool close_synced(FILE* file);

// When the file at `path` was last written, in local time; false when there
// is no such file.
bool modification_time(const std::string& path, LocalTime* time);

// Renames `from` to `to`, replacing `to` in one step (both in one folder).
bool replace_file(const std::string& from, const std::string& to);

// Renames the file, folder or link `from` to `to` in one step unless `to`
// names something already (a link too, even one whose target is gone):
// Taken then, and nothing changed.
enum class RenameResult { Done, Taken, Failed };
RenameResult rename_unless_taken(const std::string& from, const std::string& to, std::error_code* error);

// Swaps the entries `a` and `b` of one file system in one step: at no moment
// is either name missing. std::errc::not_supported where the file system
// cannot (the caller then renames in steps).
std::error_code exchange_entries(const std::string& a, const std::string& b);

// A write past the process's file-size limit (ulimit -f) then fails with
// EFBIG as on a full disk, instead of the signal SIGXFSZ ending the process
// on the spot: the writers keep what they wrote whole (a recording that
// plays, the previous archive) and say why. The program's start-up calls it.
void keep_running_past_file_size_limit();

}  // namespace platform
